// Plot figures, each against a baseline measured in the same run:
//  1. reading a 1,000,000-pair data file, against a plain std::from_chars loop;
//  2. from the prompt to the plot window shown and painted, against a bare
//     QCustomPlot program and against matplotlib (Agg);
//  3. repaints while zooming and panning 1,000,000 points.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_plot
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
#include <qcustomplot.h>

using namespace sorvide::plot;

namespace {

constexpr int kPoints = 1'000'000;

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

QByteArray makeData() {
    QByteArray text;
    text.reserve(kPoints * 26);
    char line[64];
    for (int i = 0; i < kPoints; ++i) {
        const double x = i * 0.001;
        const double y = std::sin(x * 0.7) + 0.3 * std::sin(i * 1.7);
        text.append(line, std::snprintf(line, sizeof line, "%.4f %.11f\r\n", x, y));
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

double barePlotProgram(const QString& path) {
    return millis([&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray text = file.readAll();
        std::vector<double> x(kPoints), y(kPoints);
        fromCharsLoop(text, x, y);
        QCustomPlot plot;
        plot.resize(548, 300);
        QCPGraph* graph = plot.addGraph();
        graph->setData(QVector<double>(x.begin(), x.end()), QVector<double>(y.begin(), y.end()),
                       true);
        graph->setPen(QPen(QColor(0, 0, 128)));
        graph->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssCircle, QColor(0, 0, 128), Qt::yellow, 7));
        graph->rescaleAxes();
        plot.show();
        plot.replot(QCustomPlot::rpImmediateRefresh);
    });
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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("points.dat"));
    const QByteArray text = makeData();
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    const double megabytes = text.size() / 1e6;
    std::printf("data file: %d pairs, %.1f MB\n\n", kPoints, megabytes);

    // 1. Reading alone.
    std::vector<double> x(kPoints), y(kPoints);
    const double loop = millis([&] { fromCharsLoop(text, x, y); }, 5);
    const double reader = millis(
        [&] {
            readPlotData({text.constData(), static_cast<std::size_t>(text.size())}, kPoints);
        },
        5);
    const double fileReader = millis([&] { readPlotFile(path, kPoints); }, 5);
    std::printf("reading 1,000,000 pairs (best of 5)\n");
    std::printf("  plain std::from_chars loop   %7.1f ms  %6.0f MB/s  (baseline)\n", loop,
                megabytes / loop * 1000);
    std::printf("  ReadPlotData, in memory      %7.1f ms  %6.0f MB/s  %.2fx the loop's speed\n",
                reader, megabytes / reader * 1000, loop / reader);
    std::printf("  ReadPlotFile, from the file  %7.1f ms  %6.0f MB/s  %.2fx the loop's speed\n\n",
                fileReader, megabytes / fileReader * 1000, loop / fileReader);

    // 2. From the prompt to the plot window shown and painted.
    FakeMain main;
    main.resize(1000, 700);
    main.show();
    PlotCapture capture(main, nullptr);
    capture.plotTimer()->stop(); // the timer's tick is called directly below
    PlotWindow* child = nullptr;
    const double window = millis([&] {
        capture.scanPlotMessages(QStringLiteral("s-plot: writing ") + path +
                                 QStringLiteral(" ..."));
        capture.scanPlotMessages(QStringLiteral("1000000 points from 0 to 1000"));
        capture.plotTimerFired();
        child = qobject_cast<PlotWindow*>(main.documentArea()->activeSubWindow());
        child->plot()->refresh();
    });
    const double bare = barePlotProgram(path);
    const double python = matplotlib(path);
    std::printf("prompt to plot window shown and painted (the timer's tick adds up to 100 ms)\n");
    std::printf("  bare from_chars + QCustomPlot %7.1f ms  (baseline a)\n", bare);
    std::printf("  SorvIDE plot window           %7.1f ms  %.2fx (a)\n", window, window / bare);
    if (python > 0)
        std::printf("  matplotlib Agg (in-script)    %7.1f ms  (baseline b): SorvIDE is %.1fx "
                    "faster\n\n",
                    python, python / window);
    else
        std::printf("  matplotlib Agg: not available\n\n");

    // 3. Repaints while zooming and panning.
    XYPlot& plot = *child->plot();
    const auto views = [&](const std::function<void()>& paint) {
        std::vector<double> times;
        const double spans[] = {1000.0, 500.0, 100.0, 10.0, 1.0};
        for (double span : spans) {
            for (double start : {0.0, 0.25, 0.5}) { // zoom, then pan twice
                const double min = start * (1000.0 - span);
                plot.bottomAxis().setRange(min, min + span);
                times.push_back(millis(paint, 3));
            }
        }
        return times;
    };
    const auto report = [](const char* what, const std::vector<double>& times) {
        double sum = 0;
        for (double t : times)
            sum += t;
        std::printf("  %-28s full view %7.1f ms, mean %7.1f ms, worst %7.1f ms over %zu views\n",
                    what, times.front(), sum / times.size(),
                    *std::max_element(times.begin(), times.end()), times.size());
        std::printf("    per view (span 1000, 500, 100, 10, 1; three positions each):");
        for (double t : times)
            std::printf(" %.1f", t);
        std::printf("\n");
    };
    const double bareRepaint = [&] {
        QCustomPlot bareplot;
        bareplot.resize(plot.size());
        QCPGraph* graph = bareplot.addGraph();
        graph->setData(QVector<double>(x.begin(), x.end()), QVector<double>(y.begin(), y.end()),
                       true);
        graph->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssCircle, QColor(0, 0, 128), Qt::yellow, 7));
        graph->rescaleAxes();
        bareplot.show();
        return millis([&] { bareplot.replot(QCustomPlot::rpImmediateRefresh); }, 3);
    }();
    std::printf("repaint of 1,000,000 points (%dx%d plot, best of 3 per view)\n", plot.width(),
                plot.height());
    std::printf("  bare QCustomPlot graph, full view %7.1f ms  (baseline)\n", bareRepaint);
    report("ellipse points", views([&] { plot.refresh(); }));
    child->customDrawPointAction()->trigger();
    report("custom point drawing", views([&] { plot.refresh(); }));
    return 0;
}
