#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QComboBox;
class QFontDialog;
class QLineEdit;

namespace sorvide::plot {

// The font chooser with effects: Qt's font panel (family, style, size,
// strike-out and underline) and, below it, the text colour, one of the sixteen
// standard colours.
class FontChooser : public QDialog {
    Q_OBJECT
public:
    explicit FontChooser(QWidget* parent);

private:
    QFontDialog* fontPanel_;
    QComboBox* colorBox_;

public:
    QFontDialog* fontPanel() const { return fontPanel_; }
    QComboBox* colorBox() const { return colorBox_; }

    QFont currentFont() const;
    void setCurrentFont(const QFont& font);
    QColor currentColor() const;
    // A colour outside the standard ones is added to the list.
    void setCurrentColor(const QColor& color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* sample_ = nullptr;
};

} // namespace sorvide::plot
