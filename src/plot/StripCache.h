#pragma once

#include "StampShape.h"

#include <vector>

namespace sorvide::plot {

// Stamps as tall as a column of 1, 2, 3, ... stamps one row apart, stamped
// from the lowest row up, kept while the stamp stays the same.
class StripCache {
public:
    const StampShape& strip(const StampShape& stamp, int rows);
    void clear() { strips_.clear(); }

private:
    std::vector<StampShape> strips_; // strips_[rows - 1], empty until needed
};

} // namespace sorvide::plot
