#pragma once

#include "DetailLevels.h"
#include "StampShape.h"
#include "StripCache.h"
#include "TwoToneCanvas.h"

#include <QPoint>
#include <QRect>

namespace sorvide::plot {

// Stamps the points of a series whose centre lies inside `field` onto a
// canvas of the field's size, `stamp` being of two colours at most (field coordinates), as drawing
// them in data order with the stamp's pixel `centre` on each point would: last first, passing over
// every bucket of points whose stamps would all fall on pixels already taken, so a series costs its
// visible pixels, not its points. Where a pixel column holds more points than rows, its points are
// thinned out to one on each row of their span, drawn as one strip.
void stampSeries(TwoToneCanvas& canvas, const StampShape& stamp, StripCache& strips, QPoint centre,
                 const DetailLevels& levels, const MappedSeries& series, const QRect& field);

} // namespace sorvide::plot
