#include "FontChooser.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

struct TNamedColor {
    const char* name;
    QRgb rgb;
};

constexpr TNamedColor StandardColors[] = {
    {QT_TRANSLATE_NOOP("TFontChooser", "Black"), 0x000000},
    {QT_TRANSLATE_NOOP("TFontChooser", "Maroon"), 0x800000},
    {QT_TRANSLATE_NOOP("TFontChooser", "Green"), 0x008000},
    {QT_TRANSLATE_NOOP("TFontChooser", "Olive"), 0x808000},
    {QT_TRANSLATE_NOOP("TFontChooser", "Navy"), 0x000080},
    {QT_TRANSLATE_NOOP("TFontChooser", "Purple"), 0x800080},
    {QT_TRANSLATE_NOOP("TFontChooser", "Teal"), 0x008080},
    {QT_TRANSLATE_NOOP("TFontChooser", "Gray"), 0x808080},
    {QT_TRANSLATE_NOOP("TFontChooser", "Silver"), 0xC0C0C0},
    {QT_TRANSLATE_NOOP("TFontChooser", "Red"), 0xFF0000},
    {QT_TRANSLATE_NOOP("TFontChooser", "Lime"), 0x00FF00},
    {QT_TRANSLATE_NOOP("TFontChooser", "Yellow"), 0xFFFF00},
    {QT_TRANSLATE_NOOP("TFontChooser", "Blue"), 0x0000FF},
    {QT_TRANSLATE_NOOP("TFontChooser", "Fuchsia"), 0xFF00FF},
    {QT_TRANSLATE_NOOP("TFontChooser", "Aqua"), 0x00FFFF},
    {QT_TRANSLATE_NOOP("TFontChooser", "White"), 0xFFFFFF},
};

QIcon Swatch(const QColor& color) {
    QPixmap picture(16, 12);
    picture.fill(color);
    return QIcon(picture);
}

} // namespace

TFontChooser::TFontChooser(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Font"));
    // The panel is a dialog of its own made into a part of this one: it keeps
    // no buttons, and this dialog answers Enter and Esc in it before its lists
    // or the panel itself take them.
    FontPanel = new QFontDialog(this);
    FontPanel->setWindowFlags(Qt::Widget);
    FontPanel->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog |
                          QFontDialog::ScalableFonts);
    FontPanel->setSizeGripEnabled(false);
    if (QLayout* panelLayout = FontPanel->layout())
        panelLayout->setContentsMargins(0, 0, 0, 0);
    FontPanel->installEventFilter(this);
    for (QWidget* part : FontPanel->findChildren<QWidget*>())
        part->installEventFilter(this);
    ColorBox = new QComboBox;
    for (const TNamedColor& color : StandardColors)
        ColorBox->addItem(Swatch(QColor(color.rgb)), tr(color.name), QColor(color.rgb));
    // The panel's sample shows the chosen colour too, when it can be found.
    for (const QGroupBox* group : FontPanel->findChildren<QGroupBox*>()) {
        if (group->title() == QCoreApplication::translate("QFontDialog", "Sample"))
            sample_ = group->findChild<QLineEdit*>();
    }
    connect(ColorBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!sample_)
            return;
        QPalette palette = sample_->palette();
        palette.setColor(QPalette::Text, CurrentColor());
        sample_->setPalette(palette);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* colorLabel = new QLabel(tr("&Color"));
    colorLabel->setBuddy(ColorBox);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(ColorBox);
    colorRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FontPanel);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
}

QFont TFontChooser::CurrentFont() const {
    return FontPanel->currentFont();
}

void TFontChooser::SetCurrentFont(const QFont& font) {
    FontPanel->setCurrentFont(font);
}

QColor TFontChooser::CurrentColor() const {
    return ColorBox->currentData().value<QColor>();
}

void TFontChooser::SetCurrentColor(const QColor& color) {
    int index = ColorBox->findData(color);
    if (index < 0) {
        ColorBox->addItem(Swatch(color), color.name(), color);
        index = ColorBox->count() - 1;
    }
    ColorBox->setCurrentIndex(index);
}

bool TFontChooser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Cancel)) {
            reject();
            return true;
        }
        if (key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
