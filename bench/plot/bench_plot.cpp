// Plot figures at 1,000,000 and 10,000,000 points, each against a baseline
// measured in the same run:
//  1. reading the data file, against a plain std::from_chars loop;
//  2. from the prompt to the plot window shown and painted, against a bare
//     program that reads with from_chars and shows a QCustomPlot graph (and,
//     at 1M, matplotlib);
//  3. resident bytes a point once the window shows, against the same bare
//     QCustomPlot graph;
//  4. frames while zooming and panning, against the bare graph's line at
//     the same view, taking turns frame by frame.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_plot [POINTS...]
#include "FakeMain.h"
#include "PlotCapture.h"
#include "PlotData.h"
#include "PlotWindow.h"
#include "XYPlot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <qcustomplot.h>

using namespace sorvide::plot;

namespace {

double millis(const std::function<void()>& run, int repeat = 1) {
    double best = 1e300;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

double residentBytes() {
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() * 1024.0;
    return 0;
}

QByteArray makeData(int points) {
    QByteArray text;
    text.reserve(static_cast<qsizetype>(points) * 26);
    char line[64];
    const double step = 1000.0 / points;
    for (int i = 0; i < points; ++i) {
        const double x = i * step;
        const double y = std::sin(x * 0.7) + 0.3 * std::sin(i * 1.7);
        text.append(line, std::snprintf(line, sizeof line, "%.7f %.11f\r\n", x, y));
    }
    return text;
}

// The baseline reader: whitespace-separated numbers with std::from_chars and
// nothing else.
std::size_t fromCharsLoop(const QByteArray& text, std::vector<double>& x, std::vector<double>& y) {
    const char* p = text.constData();
    const char* end = p + text.size();
    std::size_t n = 0;
    while (p < end && n < x.size()) {
        while (p < end && static_cast<unsigned char>(*p) <= 32)
            ++p;
        p = std::from_chars(p, end, x[n]).ptr;
        while (p < end && static_cast<unsigned char>(*p) <= 32)
            ++p;
        p = std::from_chars(p, end, y[n]).ptr;
        ++n;
    }
    return n;
}

// The bare program's graph: the same line and points as the plot window's.
void setUpGraph(QCustomPlot& plot, const std::vector<double>& x, const std::vector<double>& y) {
    QCPGraph* graph = plot.addGraph();
    graph->setData(QVector<double>(x.begin(), x.end()), QVector<double>(y.begin(), y.end()), true);
    graph->setPen(QPen(QColor(0, 0, 128)));
    graph->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, QColor(0, 0, 128), Qt::yellow, 7));
    graph->rescaleAxes();
}

struct Bare {
    double openMs;
    double bytesPerPoint;
};

Bare barePlotProgram(const QString& path, int points, QSize size) {
    Bare bare{0, 0};
    bare.openMs = millis([&] {
        const double before = residentBytes();
        QElapsedTimer clock;
        clock.start();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QByteArray text = file.readAll();
        std::vector<double> x(static_cast<std::size_t>(points)), y(x.size());
        fromCharsLoop(text, x, y);
        text = QByteArray();
        QCustomPlot plot;
        plot.resize(size);
        setUpGraph(plot, x, y);
        x = {};
        y = {};
        plot.show();
        plot.replot(QCustomPlot::rpImmediateRefresh);
        const qint64 elapsed = clock.nsecsElapsed();
        bare.bytesPerPoint = (residentBytes() - before) / points;
        return elapsed;
    });
    return bare;
}

double matplotlib(const QString& path) {
    const QString script = QStringLiteral(R"(
import sys, time
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
t = time.perf_counter()
data = np.loadtxt(sys.argv[1])
fig, ax = plt.subplots(figsize=(5.48, 3.0), dpi=100)
ax.plot(data[:, 0], data[:, 1], "o-", color="navy", markerfacecolor="yellow", markersize=7)
fig.canvas.draw()
print((time.perf_counter() - t) * 1000.0)
)");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!python.waitForFinished(600000) || python.exitCode() != 0)
        return -1.0;
    return python.readAllStandardOutput().trimmed().toDouble();
}

void run(int points, const QString& dir) {
    const QString path = dir + QStringLiteral("/points-%1.dat").arg(points);
    double megabytes = 0;
    std::vector<double> x(static_cast<std::size_t>(points)), y(x.size());
    double loop = 0, reader = 0;
    {
        const QByteArray text = makeData(points);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        megabytes = text.size() / 1e6;
        loop = millis([&] { fromCharsLoop(text, x, y); }, 3);
        reader = millis([&] { readPlotFile(path, points); }, 3);
    }
    std::printf("== %d points, data file %.1f MB\n", points, megabytes);
    std::printf("reading (best of 3)\n");
    std::printf("  plain std::from_chars loop, in memory %7.1f ms  (baseline)\n", loop);
    std::printf("  readPlotFile, from the file           %7.1f ms  %.2fx the loop's speed\n",
                reader, loop / reader);

    // From the prompt to the plot window shown and painted.
    FakeMain main;
    main.resize(1000, 700);
    main.show();
    PlotCapture capture(main, nullptr);
    capture.plotTimer()->stop(); // the timer's tick is called directly below
    PlotWindow* child = nullptr;
    const double before = residentBytes();
    const double window = millis([&] {
        capture.scanPlotMessages(QStringLiteral("s-plot: writing ") + path +
                                 QStringLiteral(" ..."));
        capture.scanPlotMessages(QStringLiteral("%1 points from 0 to 1000").arg(points));
        capture.plotTimerFired();
        child = qobject_cast<PlotWindow*>(main.documentArea()->activeSubWindow());
        child->plot()->refresh();
    });
    const double perPoint = (residentBytes() - before) / points;
    XYPlot& plot = *child->plot();
    const Bare bare = barePlotProgram(path, points, plot.size());
    std::printf("prompt to plot window shown and painted (the timer's tick adds up to 100 ms)\n");
    std::printf("  bare from_chars + QCustomPlot %7.1f ms  (baseline)\n", bare.openMs);
    std::printf("  SorvIDE plot window           %7.1f ms  %.2fx the baseline's time\n", window,
                window / bare.openMs);
    if (points <= 1'000'000) {
        const double python = matplotlib(path);
        if (python > 0)
            std::printf("  matplotlib Agg (in-script)    %7.1f ms  %.2fx SorvIDE's time\n", python,
                        python / window);
    }
    std::printf("resident memory once shown\n");
    std::printf("  bare QCustomPlot graph        %7.1f bytes a point  (baseline)\n",
                bare.bytesPerPoint);
    std::printf("  SorvIDE plot window           %7.1f bytes a point  %.2fx the baseline's\n",
                perPoint, perPoint / bare.bytesPerPoint);

    // Frames while zooming and panning: at each view the plot window, the
    // same window with its line alone, and the bare QCustomPlot line on the
    // same data, size and ranges take turns frame by frame; each figure is
    // the median of its frames at that view.
    QCustomPlot bareplot;
    bareplot.resize(plot.size());
    { // the same data for the bare graph
        const PlotPoints data = readPlotFile(path, points);
        setUpGraph(bareplot, data.x, data.y);
    }
    bareplot.show();
    XYLine& series = plot.series(0);
    const PointStyle shown = series.pointStyle();
    PointStyle hidden = shown;
    hidden.visible = false;
    const auto frame = [](const std::function<void()>& paint) {
        QElapsedTimer timer;
        timer.start();
        paint();
        return timer.nsecsElapsed() / 1e6;
    };
    const auto ours = [&] { plot.refresh(); };
    const auto oursLine = [&] {
        series.setPointStyle(hidden);
        plot.refresh();
        series.setPointStyle(shown);
    };
    const auto bareLine = [&] { bareplot.replot(QCustomPlot::rpImmediateRefresh); };
    const auto median = [](std::vector<double> times) {
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    };
    // The bare graph with its points, at the full view (each of its frames
    // draws every point, so a few are enough).
    const double bareGraph = millis(bareLine, 3);
    bareplot.graph(0)->setScatterStyle(QCPScatterStyle());
    constexpr int kFrames = 15;
    struct View {
        double span, min, ours, line, bare;
    };
    std::vector<View> views;
    for (double span : {1000.0, 500.0, 100.0, 10.0, 1.0}) {
        for (double start : {0.0, 0.25, 0.5}) { // zoom, then pan twice
            View view{span, start * (1000.0 - span), 0, 0, 0};
            plot.bottomAxis().setRange(view.min, view.min + span);
            bareplot.xAxis->setRange(view.min, view.min + span);
            bareplot.yAxis->setRange(plot.leftAxis().native()->range());
            ours(); // the first frame at a view lays out its ticks
            bareLine();
            std::vector<double> a, b, c;
            for (int i = 0; i < kFrames; ++i) {
                a.push_back(frame(ours));
                b.push_back(frame(oursLine));
                c.push_back(frame(bareLine));
            }
            view.ours = median(a);
            view.line = median(b);
            view.bare = median(c);
            views.push_back(view);
        }
    }
    std::printf("frames (%dx%d plot; spans 1000, 500, 100, 10, 1, three positions each; median "
                "of %d frames a view, taking turns)\n",
                plot.width(), plot.height(), kFrames);
    std::printf("  bare QCustomPlot graph with its points, full view %7.2f ms (best of 3)\n",
                bareGraph);
    std::printf("  %-6s %-6s %10s %10s %10s %8s %8s\n", "span", "from", "bare line", "SorvIDE",
                "line alone", "ratio", "line");
    double worst = 0, worstLine = 0;
    for (const View& view : views) {
        std::printf("  %-6g %-6g %7.2f ms %7.2f ms %7.2f ms %7.2fx %7.2fx\n", view.span, view.min,
                    view.bare, view.ours, view.line, view.ours / view.bare, view.line / view.bare);
        worst = std::max(worst, view.ours / view.bare);
        worstLine = std::max(worstLine, view.line / view.bare);
    }
    std::printf("  zoom frame, worst view: SorvIDE (line and points) %.2fx, its line alone %.2fx "
                "the bare QCustomPlot line at the same view (goal <= 1.5)\n",
                worst, worstLine);
    // The same frames against the bare line's frame at the full view, which
    // is what a frame of that size costs it.
    double slowest = 0;
    for (const View& view : views)
        slowest = std::max(slowest, view.ours);
    std::printf("  zoom frame, slowest of all views: SorvIDE %.2f ms, %.2fx the bare line's full "
                "view\n",
                slowest, slowest / views.front().bare);
    child->customDrawPointAction()->trigger();
    double worstCustom = 0;
    for (const View& view : views) {
        plot.bottomAxis().setRange(view.min, view.min + view.span);
        bareplot.xAxis->setRange(view.min, view.min + view.span);
        bareplot.yAxis->setRange(plot.leftAxis().native()->range());
        ours();
        std::vector<double> a, c;
        for (int i = 0; i < 5; ++i) {
            a.push_back(frame(ours));
            c.push_back(frame(bareLine));
        }
        worstCustom = std::max(worstCustom, median(a) / median(c));
    }
    std::printf("  custom point drawing, worst view %.2fx the bare line at the same view\n",
                worstCustom);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    std::vector<int> counts{1'000'000, 10'000'000};
    if (argc > 1) {
        counts.clear();
        for (int i = 1; i < argc; ++i)
            counts.push_back(QByteArray(argv[i]).toInt());
    }
    for (int points : counts)
        run(points, dir.path());
    return 0;
}
