/*
 * Runs a modal dialog that edits a plot while it is open: the signal of each field calls a slot
 * that writes the value straight to the current axis, with no apply step. The axis combo box picks
 * the target, AIndexChange turns its index into an axis pointer, and LoadAxisIntoDialog fills the
 * fields from that axis. The colour and font buttons act on the whole plot instead. A plot has to
 * be bound and AIndexChange run before the fields have any effect; until then the slots find null
 * pointers and change nothing.
 */
#include "AxisPrptsDlg.h"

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

TFAxisPrptsDlg::TFAxisPrptsDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Some Axis Properties"));
    AIndex = new QComboBox;
    AIndex->addItems({tr("Bottom Axis"), tr("Left Axis"), tr("Top Axis"), tr("Right Axis")});
    ACaption = new QLineEdit;
    TCount = new TSpinEdit;
    TCount->setRange(0, 11);
    Mrgn = new TSpinEdit;
    TLShow = new QCheckBox(tr("Show ticks label"));
    TShow = new QCheckBox(tr("Show ticks"));
    GShow = new QCheckBox(tr("Show Grid"));
    Invrs = new QCheckBox(tr("Inverse Min & Max"));
    BGCBtn = new QPushButton(tr("BG Color"));
    // Return pressed in the caption field clicks this button.
    BGCBtn->setDefault(true);
    FontBtn = new QPushButton(tr("Font"));
    CloseBtn = new QPushButton(tr("Close"));

    ColorDialog = new QColorDialog(this);
    ColorDialog->setOptions(QColorDialog::DontUseNativeDialog);
    ColorDialog->setCurrentColor(QApplication::palette().color(QPalette::Button));
    FontDialog = new TFontChooser(this);
    QFont font = QApplication::font();
    font.setPointSize(8);
    FontDialog->SetCurrentFont(font);
    FontDialog->SetCurrentColor(Qt::black);

    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto* fields = new QFormLayout;
    fields->addRow(tr("Caption"), ACaption);
    fields->addRow(tr("Ticks"), TCount);
    fields->addRow(tr("Margin"), Mrgn);
    auto* checks = new QVBoxLayout;
    for (QCheckBox* box : {TLShow, TShow, GShow, Invrs})
        checks->addWidget(box);
    auto* inside = new QHBoxLayout(frame);
    inside->addLayout(fields);
    inside->addLayout(checks);
    auto* chooser = new QHBoxLayout;
    chooser->addWidget(AIndex);
    chooser->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BGCBtn);
    buttons->addWidget(FontBtn);
    buttons->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(chooser);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(AIndex, &QComboBox::currentIndexChanged, this, &TFAxisPrptsDlg::AIndexChange);
    connect(ACaption, &QLineEdit::textChanged, this, &TFAxisPrptsDlg::ACaptionChange);
    connect(TCount, &QSpinBox::valueChanged, this, &TFAxisPrptsDlg::TCountChange);
    connect(Mrgn, &QSpinBox::valueChanged, this, &TFAxisPrptsDlg::MrgnChange);
    connect(TLShow, &QCheckBox::toggled, this, &TFAxisPrptsDlg::TLShowClick);
    connect(TShow, &QCheckBox::toggled, this, &TFAxisPrptsDlg::TShowClick);
    connect(GShow, &QCheckBox::toggled, this, &TFAxisPrptsDlg::GShowClick);
    connect(Invrs, &QCheckBox::toggled, this, &TFAxisPrptsDlg::InvrsClick);
    connect(BGCBtn, &QPushButton::clicked, this, &TFAxisPrptsDlg::BGCBtnClick);
    connect(FontBtn, &QPushButton::clicked, this, &TFAxisPrptsDlg::FontBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TFAxisPrptsDlg::CloseBtnClick);
    FormCreate();
}

// Selects the bottom axis without running AIndexChange, since no plot is bound during
// construction; RunAxisPropertiesDialog makes that call itself.
void TFAxisPrptsDlg::FormCreate() {
    const QSignalBlocker blocker(AIndex);
    AIndex->setCurrentIndex(0);
}

// Refreshes the tick count whenever the window becomes active, which includes the return from the
// colour or font dialog, and then lets QDialog handle the event as usual.
bool TFAxisPrptsDlg::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TFAxisPrptsDlg::AIndexChange() {
    if (!plot_)
        return;
    // The order has to match the combo box items added in the constructor, because the index alone
    // links the two.
    Axis* const axes[] = {&plot_->BottomAxis(), &plot_->LeftAxis(), &plot_->TopAxis(),
                          &plot_->RightAxis()};
    // With nothing selected the index is -1, which the clamp turns into the bottom axis.
    axis_ = axes[std::clamp(AIndex->currentIndex(), 0, 3)];
    LoadAxisIntoDialog();
}

void TFAxisPrptsDlg::LoadAxisIntoDialog() {
    if (!axis_)
        return;
    // Each field's change action runs once and writes the value back, as the
    // fields' own notifications would; a check box runs it only when its state
    // changes.
    const auto load = [](QWidget* control, const auto& set, const auto& action) {
        // Blocking keeps the setter from running the slot as well. The explicit action then runs
        // even when the field already shows the new value, a case in which Qt sends no signal.
        const QSignalBlocker blocker(control);
        set();
        action();
    };
    load(
        Mrgn, [&] { Mrgn->setValue(axis_->Margin()); }, [&] { MrgnChange(); });
    load(
        ACaption, [&] { ACaption->setText(axis_->Caption()); }, [&] { ACaptionChange(); });
    load(
        TCount, [&] { TCount->setValue(axis_->TicksCount()); }, [&] { TCountChange(); });
    // The check boxes are not blocked, so a box that changes runs its slot and writes to axis_.
    // That pointer must already be the new axis here, or the previous axis would take over these
    // settings.
    Invrs->setChecked(axis_->Inversed());
    TLShow->setChecked(!axis_->NoTicksLabel());
    TShow->setChecked(axis_->TicksLines());
    GShow->setChecked(axis_->GridAttr().visible);
}

void TFAxisPrptsDlg::ACaptionChange() {
    if (axis_)
        axis_->SetCaption(ACaption->text());
}

void TFAxisPrptsDlg::TCountChange() {
    if (axis_)
        axis_->SetTicksCount(TCount->Value());
}

void TFAxisPrptsDlg::MrgnChange() {
    if (axis_)
        axis_->SetMargin(Mrgn->Value());
}

// The axis stores the opposite of what the box shows. Setting the count afterwards sends
// valueChanged if the number differs, so TCountChange then writes the count just read back to the
// axis.
void TFAxisPrptsDlg::TLShowClick() {
    if (!axis_)
        return;
    axis_->SetNoTicksLabel(!TLShow->isChecked());
    // Labels take room, so showing or hiding them can change the ticks drawn.
    TCount->setValue(axis_->TicksCount());
}

void TFAxisPrptsDlg::TShowClick() {
    if (axis_)
        axis_->SetTicksLines(TShow->isChecked());
}

void TFAxisPrptsDlg::GShowClick() {
    if (!axis_)
        return;
    // Works on a copy so that the other attributes of the grid pen go back unchanged.
    PenAttr grid = axis_->GridAttr();
    grid.visible = GShow->isChecked();
    axis_->SetGridAttr(grid);
}

void TFAxisPrptsDlg::InvrsClick() {
    if (axis_)
        axis_->SetInversed(Invrs->isChecked());
}

// The colour dialog opens even with no plot bound, as plot_ is tested only after it closes;
// cancelling leaves the plot's colour alone.
void TFAxisPrptsDlg::BGCBtnClick() {
    if (ColorDialog->exec() == QDialog::Accepted && plot_)
        plot_->SetColor(ColorDialog->selectedColor());
}

void TFAxisPrptsDlg::FontBtnClick() {
    if (FontDialog->exec() == QDialog::Accepted && plot_) {
        plot_->SetFont(FontDialog->CurrentFont());
        plot_->SetFontColor(FontDialog->CurrentColor());
    }
}

void TFAxisPrptsDlg::FormActivate() {
    if (axis_)
        TCount->setValue(axis_->TicksCount());
}

// Rejecting only closes the dialog: edits have already reached the axis and stay.
void TFAxisPrptsDlg::CloseBtnClick() {
    reject();
}

// Binding comes first because AIndexChange does nothing without a plot. The explicit call is
// needed since a reused dialog keeps its last index, so no signal would load the axis of the new
// plot. Returns once the dialog is closed.
void RunAxisPropertiesDialog(XYPlot& plot, TFAxisPrptsDlg& dialog) {
    dialog.Bind(plot);
    dialog.AIndexChange();
    dialog.exec();
}
