/*
 * Turns build-time addresses and run-time folders into the places where help pages are found.
 */
#include "HelpSettings.h"

#include <QDir>
#include <QFileInfo>

namespace sorvide::help {

namespace HelpSettings {

QString documentationSite() {
    QString site = QStringLiteral(SORVIDE_DOC_SITE);
    // Without the slash, resolving "root.html" against ".../doc" would replace "doc" instead of
    // going below it.
    if (!site.isEmpty() && !site.endsWith(u'/'))
        site += u'/';
    return site;
}

QString homePage() {
    return QStringLiteral(SORVIDE_HOME_PAGE);
}

QUrl onlinePage(const QString& page) {
    const QString site = documentationSite();
    if (site.isEmpty())
        return {};
    return QUrl(site).resolved(QUrl(page));
}

QString helpFolder(const QString& programDir, const QString& startDir) {
    // For /opt/app/bin this gives /opt/app/share/sorvide/doc.
    QString installed = QDir::cleanPath(programDir + QStringLiteral("/../share/sorvide/doc"));
    if (QFileInfo(installed).isDir())
        return installed;
    return QDir(startDir).absoluteFilePath(QStringLiteral("doc"));
}

} // namespace HelpSettings

} // namespace sorvide::help
