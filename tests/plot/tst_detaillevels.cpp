// The level-of-detail walk draws what drawing every point draws: the line
// pixel for pixel on dense and sparse data at several zooms, and the points
// wherever they are not denser than one per pixel.
#include "DetailLevels.h"
#include "StampSeries.h"
#include "StampShape.h"
#include "StripCache.h"
#include "TwoToneCanvas.h"

#include <QPainter>
#include <QTest>
#include <cmath>
#include <random>

using namespace sorvide::plot;

namespace {

// Draws generated series twice, once point by point with QPainter and once through DetailLevels,
// and compares the two pictures pixel by pixel. makeSeries() gives the data and mappedThrough()
// the axes; DetailLevels::update() must have taken in the points before traceLine() or
// stampSeries() walks them. Lines go through a LineReducer into a vertex list that polyline()
// paints, while points go as stamps onto a TwoToneCanvas of the field's size. The image is larger
// than the field, which leaves a border around it.
const QSize kImage(548, 300);
const QRect kField(40, 10, 480, 260);

// Dense has about 833 points per pixel column over the full range, Sparse and Steps less than one;
// Cloud is the one whose X values are not in order.
enum class Data { Dense, Sparse, Cloud, Steps };

struct Series {
    std::vector<double> x, y;
};

Series makeSeries(Data data) {
    Series s;
    // A fixed seed gives the same cloud on each call, so a failing row can be run again with the
    // same points.
    std::mt19937 random(7);
    std::normal_distribution<double> normal;
    const std::size_t n = data == Data::Dense ? 400'000 : data == Data::Cloud ? 50'000 : 300;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * 1000.0 / static_cast<double>(n);
        switch (data) {
        case Data::Dense:
            s.x.push_back(t);
            s.y.push_back(std::sin(t * 0.7) + 0.3 * std::sin(static_cast<double>(i) * 1.7));
            break;
        case Data::Sparse:
            s.x.push_back(t);
            s.y.push_back(std::sin(t * 0.05) * 1.2);
            break;
        case Data::Cloud:
            s.x.push_back(normal(random) * 300 + 500);
            s.y.push_back(normal(random) * 0.5);
            break;
        case Data::Steps: // flat runs and jumps, partly far outside the field
            s.x.push_back(t);
            // In each hundred points, 0 to 24 and 50 to 74 lie at 0.5, 25 to 49 at -40 and 75 to
            // 99 at 1. With an axis that ends at -1.5, the -40 runs are far below the field.
            s.y.push_back(i % 50 < 25 ? 0.5 : (i % 100 < 50 ? -40.0 : 1.0));
            break;
        }
    }
    return s;
}

// The series seen through axes from xMin to xMax and from -1.5 to 1.5.
MappedSeries mappedThrough(const Series& s, double xMin, double xMax, bool reversed) {
    // The result points into the vectors of the series, so the series must outlive it.
    MappedSeries mapped{s.x.data(), s.y.data(), s.x.size(), {}, {}};
    const double scale = kField.width() / (xMax - xMin);
    // Reversed, xMin is at the right edge and the scale is negative, so growing X runs to the
    // left.
    mapped.px = reversed ? PixelMap{xMin, double(kField.right()), -scale}
                         : PixelMap{xMin, double(kField.left()), scale};
    // Pixel rows grow downwards, hence the negative scale: -1.5 is on the bottom row 269, and 0
    // comes 130 pixels above it.
    mapped.py = {-1.5, double(kField.bottom()), -kField.height() / 3.0};
    return mapped;
}

QImage polyline(const std::vector<QPoint>& points) {
    QImage image(kImage, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setClipRect(kField);
    // A pen of width 0 is cosmetic and one pixel wide, so a single misplaced vertex shows in the
    // comparison.
    painter.setPen(QPen(QColor(0, 0, 128), 0, Qt::SolidLine));
    // A polyline of one point has no segment to draw, so a lone point is drawn as such.
    if (points.size() == 1)
        painter.drawPoint(points.front());
    else
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    return image;
}

// Painted without antialiasing, so it has just the outline and the fill colour, as the two-colour
// canvas needs. The outline covers 8 by 8 pixels; the last row and column stay clear.
QImage ball() {
    QImage image(9, 9, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0, 0, 128), 1));
    painter.setBrush(Qt::yellow);
    painter.drawEllipse(QRect(0, 0, 7, 7));
    return image;
}

int differentPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

} // namespace

class DetailLevelsTest : public QObject {
    Q_OBJECT
private slots:
    void lineIsDrawnAsEveryPoint_data();
    void lineIsDrawnAsEveryPoint();
    void pointsAreStampedAsEveryPoint_data();
    void pointsAreStampedAsEveryPoint();
    void appendingBuildsWhatBuildingAtOnceBuilds();
    void denseColumnsThinOutWithinTheirSpan();
};

void DetailLevelsTest::lineIsDrawnAsEveryPoint_data() {
    QTest::addColumn<int>("data");
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("reversed");
    for (auto [name, data] : {std::pair{"dense", Data::Dense}, std::pair{"sparse", Data::Sparse},
                              std::pair{"cloud", Data::Cloud}, std::pair{"steps", Data::Steps}})
        for (double span : {1000.0, 100.0, 3.0, 0.05})
            for (double start : {0.0, 0.37})
                QTest::addRow("%s span %g at %g", name, span, start)
                    << int(data) << span << start << (start > 0.3 && span == 100.0);
}

void DetailLevelsTest::lineIsDrawnAsEveryPoint() {
    QFETCH(int, data);
    QFETCH(double, span);
    QFETCH(double, start);
    QFETCH(bool, reversed);
    const Series s = makeSeries(Data(data));
    DetailLevels levels;
    // The last argument is the number of points already taken in; 0 builds the levels from the
    // beginning.
    levels.update(s.x.data(), s.y.data(), s.x.size(), 0);
    const double xMin = start * (1000.0 - span);
    const MappedSeries mapped = mappedThrough(s, xMin, xMin + span, reversed);

    std::vector<QPoint> every;
    for (std::size_t i = 0; i < s.x.size(); ++i)
        every.push_back(mapped.at(i));
    std::vector<QPoint> traced;
    LineReducer reducer(kField, traced);
    levels.traceLine(mapped, kField, reducer);
    // The reducer holds back points until it knows whether they matter, so the vertex list is
    // complete only after this call.
    reducer.finish();

    QCOMPARE(differentPixels(polyline(traced), polyline(every)), 0);
    // About one vertex pair per pixel column when the data is dense along X.
    if (Data(data) == Data::Dense)
        QVERIFY2(traced.size() < 6 * std::size_t(kField.width()),
                 qPrintable(QString::number(traced.size())));
}

void DetailLevelsTest::pointsAreStampedAsEveryPoint_data() {
    QTest::addColumn<int>("data");
    QTest::addColumn<double>("span");
    for (auto [name, data] : {std::pair{"sparse", Data::Sparse}, std::pair{"steps", Data::Steps},
                              std::pair{"cloud", Data::Cloud}})
        for (double span : {1000.0, 50.0, 0.5})
            QTest::addRow("%s span %g", name, span) << int(data) << span;
    // A span of 1 holds 400 of the dense points, fewer than the 480 columns, so none may be
    // thinned out.
    QTest::addRow("dense zoomed in") << int(Data::Dense) << 1.0;
}

void DetailLevelsTest::pointsAreStampedAsEveryPoint() {
    QFETCH(int, data);
    QFETCH(double, span);
    const Series s = makeSeries(Data(data));
    DetailLevels levels;
    levels.update(s.x.data(), s.y.data(), s.x.size(), 0);
    const MappedSeries mapped = mappedThrough(s, 300.0, 300.0 + span, false);
    const QImage ballImage = ball();
    const StampShape stamp(ballImage);
    StripCache strips;

    TwoToneCanvas canvas(kField.size());
    // (3, 3) is the place of the data point within the ball. The canvas has its origin at the top
    // left of the field, so the reference below subtracts both.
    stampSeries(canvas, stamp, strips, QPoint(3, 3), levels, mapped, kField);

    QImage every(kField.size(), QImage::Format_ARGB32_Premultiplied);
    every.fill(Qt::transparent);
    QPainter painter(&every);
    for (std::size_t i = 0; i < s.x.size(); ++i)
        if (const QPoint c = mapped.at(i); kField.contains(c))
            painter.drawImage(c - kField.topLeft() - QPoint(3, 3), ballImage);
    painter.end();
    QCOMPARE(differentPixels(canvas.image(stamp), every), 0);
}

void DetailLevelsTest::appendingBuildsWhatBuildingAtOnceBuilds() {
    const Series s = makeSeries(Data::Dense);
    DetailLevels whole, pieces;
    whole.update(s.x.data(), s.y.data(), s.x.size(), 0);
    std::size_t done = 0;
    // The steps add the points 0, 1 to 16, 17 to 4095 and the rest, so the levels are extended
    // from a single point, from an uneven count and from a power of two.
    for (std::size_t size : {std::size_t(1), std::size_t(17), std::size_t(4096), s.x.size()}) {
        pieces.update(s.x.data(), s.y.data(), size, done);
        done = size;
    }
    QCOMPARE(pieces.bytes() > 0, true);
    // The window from 100 to 400 cuts the series at both ends, so the walk has to find its start
    // and end inside the levels.
    const MappedSeries mapped = mappedThrough(s, 100.0, 400.0, false);
    std::vector<QPoint> a, b;
    LineReducer ra(kField, a), rb(kField, b);
    whole.traceLine(mapped, kField, ra);
    pieces.traceLine(mapped, kField, rb);
    ra.finish();
    rb.finish();
    QCOMPARE(a, b);
    // Four bytes a point at most beside the points' own sixteen.
    QVERIFY(whole.bytes() <= 4 * s.x.size() + 1024);
}

void DetailLevelsTest::denseColumnsThinOutWithinTheirSpan() {
    // 400,000 points in 480 columns: each column's points come as one strip
    // over the rows they span, so the picture may differ only inside the
    // span of the stamps every point would give.
    const Series s = makeSeries(Data::Dense);
    DetailLevels levels;
    levels.update(s.x.data(), s.y.data(), s.x.size(), 0);
    const MappedSeries mapped = mappedThrough(s, 0.0, 1000.0, false);
    const QImage ballImage = ball();
    const StampShape stamp(ballImage);
    StripCache strips;
    TwoToneCanvas canvas(kField.size());
    stampSeries(canvas, stamp, strips, QPoint(3, 3), levels, mapped, kField);

    QImage every(kField.size(), QImage::Format_ARGB32_Premultiplied);
    every.fill(Qt::transparent);
    QPainter painter(&every);
    for (std::size_t i = 0; i < s.x.size(); ++i)
        if (const QPoint c = mapped.at(i); kField.contains(c))
            painter.drawImage(c - kField.topLeft() - QPoint(3, 3), ballImage);
    painter.end();
    const QImage picture = canvas.image(stamp);
    int painted = 0, onlyThinned = 0;
    for (int y = 0; y < every.height(); ++y)
        for (int x = 0; x < every.width(); ++x) {
            painted += qAlpha(every.pixel(x, y)) != 0;
            // Counts pixels the strips paint where no single ball would. Pixels missing from the
            // strips are not counted, as thinning out is allowed there.
            onlyThinned += qAlpha(every.pixel(x, y)) == 0 && qAlpha(picture.pixel(x, y));
        }
    // Guards against an empty reference picture, on which the comparison would say nothing.
    QVERIFY(painted > 0);
    QCOMPARE(onlyThinned, 0);
}

QTEST_MAIN(DetailLevelsTest)
#include "tst_detaillevels.moc"
