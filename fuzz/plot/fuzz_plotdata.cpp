// The plot data reader on arbitrary bytes: it either reads `count` points, or
// fewer ended by one (0, 0), or reports "Invalid numeric input", and never
// reads out of bounds.
#include "AppError.h"
#include "PlotData.h"

#include <cstdint>
#include <cstdlib>

using namespace sorvide::plot;
using namespace sorvide::shell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int count = static_cast<int>(data[0] % 40) - 4;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const PlotPoints points = readPlotData(text, count);
        const std::size_t expected = count > 0 ? static_cast<std::size_t>(count) : 0;
        const std::size_t size = points.x.size();
        if (points.y.size() != size || size > expected ||
            (size < expected && (points.x.back() != 0.0 || points.y.back() != 0.0)))
            std::abort();
    } catch (const InOutError& error) {
        if (error.message() != QStringLiteral("Invalid numeric input"))
            std::abort();
    }
    return 0;
}
