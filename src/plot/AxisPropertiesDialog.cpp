/*
 * Edits the axes of a plot live, one at a time. The combo box picks the axis, loading fills the
 * fields from it, and the fields' handlers write straight back to it, so closing has nothing left
 * to apply or undo. Background colour and font belong to the whole plot and have their own
 * dialogs. A plot must be bound and an axis selected before showing; until then the axis handlers
 * do nothing.
 */
#include "AxisPropertiesDialog.h"

#include "FontChooser.h"
#include "SpinEdit.h"
#include "XYPlot.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace sorvide::plot {

AxisPropertiesDialog::AxisPropertiesDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Some Axis Properties"));
    axisIndexBox_ = new QComboBox;
    // The order must match the array in axisIndexChanged, which turns the index into an axis.
    axisIndexBox_->addItems({tr("Bottom Axis"), tr("Left Axis"), tr("Top Axis"), tr("Right Axis")});
    captionEdit_ = new QLineEdit;
    ticksCountEdit_ = new SpinEdit;
    ticksCountEdit_->setRange(0, 11);
    marginEdit_ = new SpinEdit;
    tickLabelsCheck_ = new QCheckBox(tr("Show ticks label"));
    ticksCheck_ = new QCheckBox(tr("Show ticks"));
    gridCheck_ = new QCheckBox(tr("Show Grid"));
    inversedCheck_ = new QCheckBox(tr("Inverse Min & Max"));
    backgroundColorButton_ = new QPushButton(tr("BG Color"));
    backgroundColorButton_->setDefault(true);
    fontButton_ = new QPushButton(tr("Font"));
    closeButton_ = new QPushButton(tr("Close"));

    // Both choosers live as long as this dialog. They start from the application's button colour
    // and its font at 8 points, not from what the plot currently uses.
    colorDialog_ = new QColorDialog(this);
    colorDialog_->setOptions(QColorDialog::DontUseNativeDialog);
    colorDialog_->setCurrentColor(QApplication::palette().color(QPalette::Button));
    fontChooser_ = new FontChooser(this);
    QFont font = QApplication::font();
    font.setPointSize(8);
    fontChooser_->setCurrentFont(font);
    fontChooser_->setCurrentColor(Qt::black);

    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto* fields = new QFormLayout;
    fields->addRow(tr("Caption"), captionEdit_);
    fields->addRow(tr("Ticks"), ticksCountEdit_);
    fields->addRow(tr("Margin"), marginEdit_);
    auto* checks = new QVBoxLayout;
    for (QCheckBox* box : {tickLabelsCheck_, ticksCheck_, gridCheck_, inversedCheck_})
        checks->addWidget(box);
    auto* inside = new QHBoxLayout(frame);
    inside->addLayout(fields);
    inside->addLayout(checks);
    auto* chooser = new QHBoxLayout;
    chooser->addWidget(axisIndexBox_);
    chooser->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(backgroundColorButton_);
    buttons->addWidget(fontButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(chooser);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Connected after the widgets have their first values: adding items above already made index 0
    // current, and that must not run a handler.
    connect(axisIndexBox_, &QComboBox::currentIndexChanged, this,
            &AxisPropertiesDialog::axisIndexChanged);
    connect(captionEdit_, &QLineEdit::textChanged, this, &AxisPropertiesDialog::captionChanged);
    connect(ticksCountEdit_, &QSpinBox::valueChanged, this,
            &AxisPropertiesDialog::ticksCountChanged);
    connect(marginEdit_, &QSpinBox::valueChanged, this, &AxisPropertiesDialog::marginChanged);
    // toggled, unlike clicked, also fires on setChecked, and loadAxisIntoDialog relies on that.
    connect(tickLabelsCheck_, &QCheckBox::toggled, this, &AxisPropertiesDialog::tickLabelsClicked);
    connect(ticksCheck_, &QCheckBox::toggled, this, &AxisPropertiesDialog::ticksClicked);
    connect(gridCheck_, &QCheckBox::toggled, this, &AxisPropertiesDialog::gridClicked);
    connect(inversedCheck_, &QCheckBox::toggled, this, &AxisPropertiesDialog::inversedClicked);
    connect(backgroundColorButton_, &QPushButton::clicked, this,
            &AxisPropertiesDialog::backgroundColorClicked);
    connect(fontButton_, &QPushButton::clicked, this, &AxisPropertiesDialog::fontClicked);
    connect(closeButton_, &QPushButton::clicked, this, &AxisPropertiesDialog::closeClicked);
    buildForm();
}

void AxisPropertiesDialog::buildForm() {
    // Selects the bottom axis without running axisIndexChanged; loading waits until a plot is
    // bound.
    const QSignalBlocker blocker(axisIndexBox_);
    axisIndexBox_->setCurrentIndex(0);
}

bool AxisPropertiesDialog::event(QEvent* event) {
    // The window also becomes active again when the colour or font dialog closes, and a new font
    // can change how many labels fit.
    if (event->type() == QEvent::WindowActivate)
        handleActivation();
    return QDialog::event(event);
}

void AxisPropertiesDialog::axisIndexChanged() {
    if (!plot_)
        return;
    Axis* const axes[] = {&plot_->bottomAxis(), &plot_->leftAxis(), &plot_->topAxis(),
                          &plot_->rightAxis()};
    // The clamp turns -1, the index of an empty selection, into 0, the bottom axis.
    axis_ = axes[std::clamp(axisIndexBox_->currentIndex(), 0, 3)];
    loadAxisIntoDialog();
}

void AxisPropertiesDialog::loadAxisIntoDialog() {
    if (!axis_)
        return;
    // Each field's change action runs once and writes the value back, as the
    // fields' own notifications would; a check box runs it only when its state
    // changes.
    const auto load = [](QWidget* control, const auto& set, const auto& action) {
        // Without the blocker a changed value would run the handler through its signal and again
        // through action. Calling action by hand also covers a value that did not change.
        const QSignalBlocker blocker(control);
        set();
        action();
    };
    load(
        marginEdit_, [&] { marginEdit_->setValue(axis_->margin()); }, [&] { marginChanged(); });
    load(
        captionEdit_, [&] { captionEdit_->setText(axis_->caption()); }, [&] { captionChanged(); });
    // ticksCount gives the ticks drawn, and the write back makes that the requested count: an axis
    // asked for 9 that has room for 6 asks for 6 from then on.
    load(
        ticksCountEdit_, [&] { ticksCountEdit_->setValue(axis_->ticksCount()); },
        [&] { ticksCountChanged(); });
    inversedCheck_->setChecked(axis_->inversed());
    // The box is the opposite of the axis' flag. If its state changes here, tickLabelsClicked also
    // reads the tick count again.
    tickLabelsCheck_->setChecked(!axis_->noTicksLabel());
    ticksCheck_->setChecked(axis_->ticksLines());
    gridCheck_->setChecked(axis_->gridStyle().visible);
}

void AxisPropertiesDialog::captionChanged() {
    if (axis_)
        axis_->setCaption(captionEdit_->text());
}

void AxisPropertiesDialog::ticksCountChanged() {
    if (axis_)
        axis_->setTicksCount(ticksCountEdit_->currentValue());
}

void AxisPropertiesDialog::marginChanged() {
    if (axis_)
        axis_->setMargin(marginEdit_->currentValue());
}

void AxisPropertiesDialog::tickLabelsClicked() {
    if (!axis_)
        return;
    axis_->setNoTicksLabel(!tickLabelsCheck_->isChecked());
    // Labels take room, so showing or hiding them can change the ticks drawn.
    ticksCountEdit_->setValue(axis_->ticksCount());
}

void AxisPropertiesDialog::ticksClicked() {
    if (axis_)
        axis_->setTicksLines(ticksCheck_->isChecked());
}

void AxisPropertiesDialog::gridClicked() {
    if (!axis_)
        return;
    // gridStyle returns a copy, so changing only its visibility and setting it back keeps the
    // grid's colour.
    LineStyle grid = axis_->gridStyle();
    grid.visible = gridCheck_->isChecked();
    axis_->setGridStyle(grid);
}

void AxisPropertiesDialog::inversedClicked() {
    if (axis_)
        axis_->setInversed(inversedCheck_->isChecked());
}

void AxisPropertiesDialog::backgroundColorClicked() {
    // The dialog opens even when no plot is bound; the colour chosen is then dropped.
    if (colorDialog_->exec() == QDialog::Accepted && plot_)
        plot_->setBackgroundColor(colorDialog_->selectedColor());
}

void AxisPropertiesDialog::fontClicked() {
    if (fontChooser_->exec() == QDialog::Accepted && plot_) {
        plot_->setTextFont(fontChooser_->currentFont());
        plot_->setTextColor(fontChooser_->currentColor());
    }
}

void AxisPropertiesDialog::handleActivation() {
    if (axis_)
        ticksCountEdit_->setValue(axis_->ticksCount());
}

void AxisPropertiesDialog::closeClicked() {
    // Ends exec with the rejected result, which the run function does not look at.
    reject();
}

// Binding comes first because axisIndexChanged returns early without a plot. The combo box keeps
// its index between runs, so the axis position chosen last is loaded again. The dialog still
// points to the plot after this returns.
void runAxisPropertiesDialog(XYPlot& plot, AxisPropertiesDialog& dialog) {
    dialog.bind(plot);
    dialog.axisIndexChanged();
    dialog.exec();
}

} // namespace sorvide::plot
