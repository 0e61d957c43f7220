#pragma once

#include <QIcon>
#include <QImage>

// The plot window's pictures, drawn in code.
namespace PlotPictures {

// A pale, near-white grey texture of 154 by 25 pixels, tiled over the field.
QImage FieldTile();

// A shaded orange ball of 16 by 16 pixels on a transparent background; every
// pixel is either opaque or fully transparent.
QImage Ball();

// The plot window's 32 by 32 icon.
QIcon PlotIcon();

} // namespace PlotPictures
