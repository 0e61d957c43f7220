/*
 * Opens the spin box to the whole int range and falls back to 0 for text that does not parse.
 */
#include "SpinEdit.h"

#include <limits>

namespace sorvide::plot {

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent) {
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int SpinEdit::currentValue() const {
    bool ok = false;
    // A number too large for an int fails to parse too.
    const int value = cleanText().toInt(&ok);
    return ok ? value : 0;
}

void SpinEdit::fixup(QString& input) const {
    bool ok = false;
    input.toInt(&ok);
    if (!ok)
        input = QStringLiteral("0");
}

} // namespace sorvide::plot
