#pragma once

#include <QString>

namespace sorvide::shell {

// A view besides the document editors that the Find dialog searches while it
// has the keyboard focus (the output pane).
class FindTarget {
public:
    struct Options {
        bool matchCase = false;
        bool wholeWord = false;
        bool backwards = false;
    };

    virtual ~FindTarget() = default;
    // Selects the next match and shows it; false when there is none.
    virtual bool findText(const QString& text, const Options& options) = 0;
};

} // namespace sorvide::shell
