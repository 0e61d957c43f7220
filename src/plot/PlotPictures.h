#pragma once

#include <QIcon>
#include <QImage>

namespace sorvide::plot {

// The plot window's pictures, drawn in code.
namespace PlotPictures {

// A pale, near-white grey texture of 154 by 25 pixels, tiled over the field.
QImage fieldTile();

// A shaded orange ball of 16 by 16 pixels on a transparent background; every
// pixel is either opaque or fully transparent.
QImage ball();

// The plot window's 32 by 32 icon.
QIcon plotIcon();

} // namespace PlotPictures

} // namespace sorvide::plot
