#pragma once

#include <QUrl>
#include <functional>

namespace sorvide::help {

// The desktop's "open" for a local file or a web address. The answer says
// whether the document was handed to a handler; it arrives later on the
// user-interface thread, never from inside Open, so nothing waits for it.
class DesktopOpener {
public:
    using Answer = std::function<void(bool accepted)>;

    virtual ~DesktopOpener() = default;
    virtual void open(const QUrl& url, Answer answer) = 0;
};

} // namespace sorvide::help
