#pragma once

#include <QString>
#include <QUrl>

namespace sorvide::help {

// The addresses the help uses. They are fixed when SorvIDE is built
// (SORVIDE_DOC_SITE and SORVIDE_HOME_PAGE, defaults in src/help/CMakeLists.txt).
namespace HelpSettings {

// The documentation site, always ending in "/"; empty when there is none.
QString documentationSite();

// The project's home page, shown and opened by the About box.
QString homePage();

// A page under the documentation site; an empty URL when there is no site.
QUrl onlinePage(const QString& page);

// The folder of the help pages: share/sorvide/doc of an installed program
// (beside programDir, its bin folder) when it is there, else doc under the
// start folder.
QString helpFolder(const QString& programDir, const QString& startDir);

} // namespace HelpSettings

} // namespace sorvide::help
