#pragma once

#include <QString>
#include <QUrl>

// The addresses the help uses. They are fixed when SorvIDE is built
// (SORVIDE_DOC_SITE and SORVIDE_HOME_PAGE, defaults in src/help/CMakeLists.txt).
namespace HelpSettings {

// The documentation site, always ending in "/"; empty when there is none.
QString DocumentationSite();

// The project's home page, shown and opened by the About box.
QString HomePage();

// A page under the documentation site; an empty URL when there is no site.
QUrl OnlinePage(const QString& page);

} // namespace HelpSettings
