/*
 * Stores an attribute's new colour or style, then runs the change callback if one is set, even
 * when the value is the same.
 */
#include "HighlighterAttribute.h"

namespace sorvide::highlight {

void HighlighterAttribute::setForeground(const QColor& color) {
    foreground_ = color;
    changed();
}

void HighlighterAttribute::setBackground(const QColor& color) {
    background_ = color;
    changed();
}

void HighlighterAttribute::setStyle(FontStyles style) {
    style_ = style;
    changed();
}

void HighlighterAttribute::changed() const {
    if (onChange_) {
        onChange_();
    }
}

} // namespace sorvide::highlight
