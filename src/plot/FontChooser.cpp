/*
 * Wraps Qt's font dialog as an embedded panel and puts a colour list and its own OK and Cancel
 * buttons below it. The font lives only in the panel and the colour only in the list's item data,
 * so the getters and setters go straight to those widgets. Key presses inside the panel pass
 * through the event filter, which turns the closing keys into accept or reject of the outer
 * dialog.
 */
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

namespace sorvide::plot {

namespace {

struct NamedColor {
    const char* name;
    // Written without an alpha byte: QColor built from a QRgb ignores alpha and is opaque, so
    // 0x000000 gives solid black.
    QRgb rgb;
};

constexpr NamedColor kStandardColors[] = {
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

QIcon swatch(const QColor& color) {
    QPixmap picture(16, 12);
    picture.fill(color);
    return QIcon(picture);
}

} // namespace

FontChooser::FontChooser(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Font"));
    // The panel is a dialog of its own made into a part of this one: it keeps
    // no buttons, and this dialog answers Enter and Esc in it before its lists
    // or the panel itself take them.
    fontPanel_ = new QFontDialog(this);
    fontPanel_->setWindowFlags(Qt::Widget);
    fontPanel_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog |
                           QFontDialog::ScalableFonts);
    fontPanel_->setSizeGripEnabled(false);
    // Without margins of its own the panel lines up with the colour row, as both then sit within
    // the outer layout's margins.
    if (QLayout* panelLayout = fontPanel_->layout())
        panelLayout->setContentsMargins(0, 0, 0, 0);
    fontPanel_->installEventFilter(this);
    // Key events go to the focused widget first, so a filter on the panel alone would miss them.
    // The search is recursive but finds only widgets that exist now; one created later would not
    // be filtered.
    for (QWidget* part : fontPanel_->findChildren<QWidget*>())
        part->installEventFilter(this);
    colorBox_ = new QComboBox;
    for (const NamedColor& color : kStandardColors)
        colorBox_->addItem(swatch(QColor(color.rgb)), tr(color.name), QColor(color.rgb));
    // The panel's sample shows the chosen colour too, when it can be found.
    for (const QGroupBox* group : fontPanel_->findChildren<QGroupBox*>()) {
        // The title is compared through Qt's own translation context, so the match also works in a
        // translated interface. If no group matches, sample_ stays null and the colour handler
        // does nothing.
        if (group->title() == QCoreApplication::translate("QFontDialog", "Sample"))
            sample_ = group->findChild<QLineEdit*>();
    }
    // Connected after the list is filled, so the automatic selection of the first item does not
    // run this handler. The sample keeps the panel's palette until the index really changes.
    connect(colorBox_, &QComboBox::currentIndexChanged, this, [this] {
        if (!sample_)
            return;
        QPalette palette = sample_->palette();
        palette.setColor(QPalette::Text, currentColor());
        sample_->setPalette(palette);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* colorLabel = new QLabel(tr("&Color"));
    colorLabel->setBuddy(colorBox_);
    // The label, list and buttons are created without a parent; they become children of this
    // dialog, and are deleted with it, once their layouts are installed below.
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(colorBox_);
    colorRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fontPanel_);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
}

QFont FontChooser::currentFont() const {
    return fontPanel_->currentFont();
}

void FontChooser::setCurrentFont(const QFont& font) {
    fontPanel_->setCurrentFont(font);
}

QColor FontChooser::currentColor() const {
    return colorBox_->currentData().value<QColor>();
}

void FontChooser::setCurrentColor(const QColor& color) {
    // The match is on the stored colour, not on the item's name. QColor(255, 0, 0) finds Red at
    // index 9; QColor(1, 2, 3) is not found in the initial list, so it is appended as "#010203" at
    // index 16. A second call with it finds that item and adds no duplicate.
    int index = colorBox_->findData(color);
    if (index < 0) {
        colorBox_->addItem(swatch(color), color.name(), color);
        index = colorBox_->count() - 1;
    }
    colorBox_->setCurrentIndex(index);
}

bool FontChooser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Cancel)) {
            reject();
            return true;
        }
        // Return with a modifier such as Shift held is not taken here and goes on to the widget.
        // Returning true in either branch stops the event, so the focused list never sees the key
        // that closed the dialog.
        if (key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace sorvide::plot
