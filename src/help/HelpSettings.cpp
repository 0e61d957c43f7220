#include "HelpSettings.h"

namespace HelpSettings {

QString DocumentationSite() {
    QString site = QStringLiteral(SORVIDE_DOC_SITE);
    if (!site.isEmpty() && !site.endsWith(u'/'))
        site += u'/';
    return site;
}

QString HomePage() {
    return QStringLiteral(SORVIDE_HOME_PAGE);
}

QUrl OnlinePage(const QString& page) {
    const QString site = DocumentationSite();
    if (site.isEmpty())
        return {};
    return QUrl(site).resolved(QUrl(page));
}

} // namespace HelpSettings
