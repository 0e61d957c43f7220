/*
 * Computes the plot window's background tile, point marker and icon in memory, so no image files
 * are needed. The functions share no state, and each yields the same picture on every call.
 */
#include "PlotPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvide::plot {

namespace PlotPictures {

QImage fieldTile() {
    QImage tile(154, 25, QImage::Format_RGB32);
    // A fixed pseudo-random grain, so every window shows the same texture.
    unsigned state = 2463534242u;
    for (int y = 0; y < tile.height(); ++y) {
        for (int x = 0; x < tile.width(); ++x) {
            // The state must never be zero: these steps turn zero into zero, and the grain would
            // become one flat grey.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Red and green lie between 236 and 248, blue two higher.
            const int grey = 236 + static_cast<int>(state % 13);
            tile.setPixel(x, y, qRgb(grey, grey, grey + 2 > 255 ? 255 : grey + 2));
        }
    }
    return tile;
}

QImage ball() {
    QImage ball(16, 16, QImage::Format_ARGB32);
    ball.fill(Qt::transparent);
    const double centre = 7.5;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const double dx = x - centre;
            const double dy = y - centre;
            if (dx * dx + dy * dy > 7.6 * 7.6)
                continue;
            // Lit from the upper left.
            const double light = std::hypot(x - 5.0, y - 5.0) / 14.0;
            // The colour runs from (255, 215, 140) at pixel (5, 5), where t is 0, to (200, 110,
            // 31) at (14, 11), where t is about 0.77.
            const double t = std::clamp(light, 0.0, 1.0);
            ball.setPixel(x, y,
                          qRgb(static_cast<int>(255 - 70 * t), static_cast<int>(215 - 135 * t),
                               static_cast<int>(140 - 140 * t)));
        }
    }
    return ball;
}

QIcon plotIcon() {
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::white);
    QPainter painter(&icon);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 31, 31);
    painter.drawLine(4, 27, 28, 27);
    painter.drawLine(4, 4, 4, 27);
    QPainterPath wave;
    // One full sine period over 24 pixels; y grows downwards, so the crest is at x = 10, y = 7 and
    // the trough at x = 22, y = 25.
    wave.moveTo(4, 16);
    for (int x = 4; x <= 28; ++x)
        wave.lineTo(x, 16 - 9 * std::sin((x - 4) / 24.0 * 2 * std::numbers::pi));
    painter.setPen(QPen(QColor(0, 0, 128), 2));
    painter.drawPath(wave);
    painter.end();
    return QIcon(QPixmap::fromImage(icon));
}

} // namespace PlotPictures

} // namespace sorvide::plot
