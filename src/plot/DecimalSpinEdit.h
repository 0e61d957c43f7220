#pragma once

#include <QDoubleSpinBox>

namespace sorvide::plot {

// A number field with up and down buttons that takes decimals in the
// locale's format, as many as are typed (up to 15). Text that is not a number
// reads as 0, and is corrected to 0 when editing ends. A value is shown with
// at least the places set for the use, without trailing zeros beyond them,
// and the buttons step by the last of those places.
class DecimalSpinEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit DecimalSpinEdit(QWidget* parent = nullptr);

    // The value rounded to `places`, shown with them.
    void showValue(double value, int places);
    double currentValue() const;

protected:
    QString textFromValue(double value) const override;
    void fixup(QString& input) const override;

private:
    int places_ = 0;
};

} // namespace sorvide::plot
