#pragma once

#include <QIcon>

// A tool-bar picture: the desktop's icon theme when it has the name, else one
// of the style's standard pictures, else a small drawing of our own.
QIcon ToolIcon(const QString& themeName);
