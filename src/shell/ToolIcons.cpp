/*
 * Looks a name up in the icon theme, then in a fixed table of style pictures, and paints a small
 * plot when both miss, so an unknown name still gets an icon.
 */
#include "ToolIcons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace sorvide::shell {

namespace {

QIcon plotPicture() {
    QPixmap picture(16, 16);
    // A new pixmap starts with undefined pixels, so it is cleared before anything is drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.drawLine(2, 1, 2, 14);
    painter.drawLine(2, 14, 15, 14);
    painter.setPen(QPen(QColor(0, 0, 160), 1.5));
    // The count passed to drawPolyline is the number of these points; change both together.
    const QPointF wave[] = {{3, 10}, {5, 4}, {7, 9}, {9, 5}, {11, 11}, {13, 3}, {15, 7}};
    painter.drawPolyline(wave, 7);
    return QIcon(picture);
}

} // namespace

QIcon toolIcon(const QString& themeName) {
    if (QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    // Built on the first call and kept. The values are only kinds of picture; the style in use at
    // each call supplies the picture itself.
    static const QHash<QString, QStyle::StandardPixmap> fallback = {
        {QStringLiteral("document-new"), QStyle::SP_FileIcon},
        {QStringLiteral("document-open"), QStyle::SP_DialogOpenButton},
        {QStringLiteral("document-save"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("go-next"), QStyle::SP_ArrowRight},
        {QStringLiteral("audio-volume-high"), QStyle::SP_MediaVolume},
        {QStringLiteral("dialog-information"), QStyle::SP_MessageBoxInformation},
        {QStringLiteral("process-stop"), QStyle::SP_BrowserStop},
        {QStringLiteral("media-playback-start"), QStyle::SP_MediaPlay},
        {QStringLiteral("go-top"), QStyle::SP_MediaSkipBackward},
        {QStringLiteral("go-up"), QStyle::SP_ArrowUp},
        {QStringLiteral("view-refresh"), QStyle::SP_BrowserReload},
    };
    auto it = fallback.find(themeName);
    if (it != fallback.end())
        return QApplication::style()->standardIcon(it.value());
    return plotPicture();
}

} // namespace sorvide::shell
