#pragma once

#include <QSpinBox>

// A whole-number field with up and down buttons. Text that is not a whole
// number reads as 0, and is corrected to 0 when editing ends.
class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int Value() const;

protected:
    void fixup(QString& input) const override;
};
