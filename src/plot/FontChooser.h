#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QComboBox;
class QFontDialog;
class QLineEdit;

// The font chooser with effects: Qt's font panel (family, style, size,
// strike-out and underline) and, below it, the text colour, one of the sixteen
// standard colours.
class TFontChooser : public QDialog {
    Q_OBJECT
public:
    explicit TFontChooser(QWidget* parent);

    QFontDialog* FontPanel;
    QComboBox* ColorBox;

    QFont CurrentFont() const;
    void SetCurrentFont(const QFont& font);
    QColor CurrentColor() const;
    // A colour outside the standard ones is added to the list.
    void SetCurrentColor(const QColor& color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* sample_ = nullptr;
};
