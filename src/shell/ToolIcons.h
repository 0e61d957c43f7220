#pragma once

#include <QIcon>

namespace sorvide::shell {

// A tool-bar picture: the desktop's icon theme when it has the name, else one
// of the style's standard pictures, else a small drawing of our own.
QIcon toolIcon(const QString& themeName);

} // namespace sorvide::shell
