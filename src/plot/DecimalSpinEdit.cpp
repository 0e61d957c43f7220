/*
 * Shows a number with a chosen count of decimals while accepting finer typed ones. showValue sets
 * the places, the step and the value, and textFromValue trims the base class's long text to suit.
 * Text that is not a number counts as 0 both in currentValue and in fixup.
 */
#include "DecimalSpinEdit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorvide::plot {

namespace {

constexpr int kTypedPlaces = 15;

} // namespace

DecimalSpinEdit::DecimalSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
    setDecimals(kTypedPlaces);
    setRange(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

void DecimalSpinEdit::showValue(double value, int places) {
    // Set before setValue, which formats its text through textFromValue and so reads places_.
    places_ = std::clamp(places, 0, kTypedPlaces);
    const double scale = std::pow(10.0, places_);
    setSingleStep(1.0 / scale);
    setValue(std::round(value * scale) / scale);
}

double DecimalSpinEdit::currentValue() const {
    bool ok = false;
    const double value = locale().toDouble(cleanText(), &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QString DecimalSpinEdit::textFromValue(double value) const {
    QString text = QDoubleSpinBox::textFromValue(value);
    const QString point = locale().decimalPoint();
    const qsizetype at = text.indexOf(point);
    if (at < 0)
        return text;
    // With two places, 2.5 shows as "2.50" while 2.125 keeps its third decimal.
    const qsizetype kept = at + (places_ > 0 ? point.size() + places_ : 0);
    qsizetype end = text.size();
    while (end > kept && text[end - 1] == u'0')
        --end;
    // With no places set, a whole number would end in a bare decimal point.
    if (end == at + point.size())
        end = at;
    return text.left(end);
}

void DecimalSpinEdit::fixup(QString& input) const {
    bool ok = false;
    locale().toDouble(input, &ok);
    if (!ok)
        input = textFromValue(0.0);
}

} // namespace sorvide::plot
