#pragma once

#include <QSpinBox>

namespace sorvide::plot {

// A whole-number field with up and down buttons. Text that is not a whole
// number reads as 0, and is corrected to 0 when editing ends.
class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    int currentValue() const;

protected:
    void fixup(QString& input) const override;
};

} // namespace sorvide::plot
