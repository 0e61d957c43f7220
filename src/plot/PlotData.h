#pragma once

#include <QString>
#include <cstddef>
#include <string_view>
#include <vector>

namespace sorvide::plot {

// The most points a plot may announce.
constexpr int kMaxPlotPoints = 50'000'000;

struct PlotPoints {
    std::vector<double> x;
    std::vector<double> y;
};

// Reads at most `count` pairs of a plot data file held in memory; when there
// are fewer, one (0, 0) pair follows them. Numbers are separated by any character up to
// code 32, the rest of a line is skipped after each pair, code 26 ends the
// file, and a number sought at the end reads as 0. Reading stops once `count`
// pairs are stored. A malformed number throws InOutError "Invalid numeric
// input".
PlotPoints readPlotData(std::string_view text, int count);

// Reads a plot data file from disk the same way, `readSize` bytes at a time;
// a file that cannot be opened or read throws InOutError. A file that another
// program shortens, lengthens or removes meanwhile gives the pairs read.
PlotPoints readPlotFile(const QString& fileName, int count, std::size_t readSize = 1 << 20);

} // namespace sorvide::plot
