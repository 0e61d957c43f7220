#include "SpinEdit.h"

#include <limits>

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int TSpinEdit::Value() const {
    bool ok = false;
    const int value = cleanText().toInt(&ok);
    return ok ? value : 0;
}

void TSpinEdit::fixup(QString& input) const {
    bool ok = false;
    input.toInt(&ok);
    if (!ok)
        input = QStringLiteral("0");
}
