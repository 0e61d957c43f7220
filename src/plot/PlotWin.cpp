/*
 * Builds a document-area window around an XY plot, with a coordinate readout and a popup menu, and
 * draws the plot's custom point markers and value labels. The constructor creates the plot and
 * hooks its callbacks before it adds the window to the area. A paint relies on an order of calls:
 * XYPlotFieldDraw resets the label state and chooses the drawing mode, QLineDrawCustomPoint then
 * draws or stores each point, and QLineCustomPointsDrawn puts the stored ones on the canvas as one
 * image. Menu handlers change a setting by copying a series' attributes, altering one field and
 * writing them back.
 */
#include "PlotWin.h"

#include "AxisLmtsDlg.h"
#include "AxisPrptsDlg.h"
#include "AxisRules.h"
#include "MainWindowApi.h"
#include "PlotPictures.h"
#include "XYPlot.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QStatusBar>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

namespace {

const char* const kHint =
    "Shift+Drag to Zoom; Ctrl+Drag to Pan;Shift+Click to Restore; Right Click to Menu";

const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kGray(0x80, 0x80, 0x80);
const QColor kNavy(0x00, 0x00, 0x80);

// Reads the default locale at each call, so labels and readout follow a change of it. The locale
// gives a string; its first character is used, or a point if it is empty.
QChar DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point[0];
}

// Filled by position in SetUpPlot, with several flags side by side, so a member moved or inserted
// here silently changes the meaning of those lists.
struct AxisSettings {
    const char* caption;
    int margin;
    int ticksCount;
    const char* labelFormat;
    QColor gridColor;
    bool gridVisible;
    bool ticksLines;
    bool noTicksLabel;
    bool automatic;
    bool ticksAdjusted;
};

void Configure(Axis& axis, const AxisSettings& s) {
    axis.SetCaption(QString::fromLatin1(s.caption));
    axis.SetMargin(s.margin);
    axis.SetTicksCount(s.ticksCount);
    axis.SetLabelFormat(QString::fromLatin1(s.labelFormat));
    axis.SetLineAttr({Qt::black, true});
    axis.SetGridAttr({s.gridColor, s.gridVisible});
    axis.SetTicksLines(s.ticksLines);
    axis.SetNoTicksLabel(s.noTicksLabel);
    axis.SetTicksAdjusted(s.ticksAdjusted);
    axis.SetInversed(false);
    // Either both limits are automatic or the axis gets the fixed range 0 to 10, as the right and
    // top axes do.
    if (s.automatic) {
        axis.SetAutoMin(true);
        axis.SetAutoMax(true);
    } else {
        axis.SetMin(0.0);
        axis.SetMax(10.0);
    }
}

} // namespace

TPlotChild::TPlotChild(MainWindowApi& main) : main_(main) {
    // The window deletes itself once closed, so it must be created with new, and a pointer kept
    // elsewhere dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Plot Window"));
    setWindowIcon(PlotPictures::PlotIcon());
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    setStatusTip(tr(kHint));

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    XYPlot = new ::XYPlot(body);
    StatusBar = new QStatusBar(body);
    StatusBar->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar);
    StatusPanel0->setMinimumWidth(120);
    StatusPanel1 = new QLabel(tr(kHint), StatusBar);
    StatusPanel1->setMinimumWidth(50);
    StatusBar->addWidget(StatusPanel0);
    StatusBar->addWidget(StatusPanel1, 1);
    layout->addWidget(XYPlot, 1);
    layout->addWidget(StatusBar);
    setWidget(body);
    // Focus given to the body goes on to the plot.
    body->setFocusProxy(XYPlot);

    BGImage = PlotPictures::FieldTile();
    PointImageList.append(PlotPictures::Ball());
    // Made once from the same picture that gives the ball's offsets in QLineCustomPointsDrawn; if
    // the first image is replaced, this shape must be rebuilt with it.
    ballShape_ = StampShape(PointImageList.front());
    SetUpPlot();
    SetUpMenu();
    FormCreate();

    QMdiArea* area = main_.DocumentArea();
    area->addSubWindow(this);
    // The signal reports whichever window became active, or null when none is, hence the
    // comparison. With this window as the context object, the connection ends when the window is
    // destroyed.
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        if (window == this)
            FormActivate();
    });
    resize(548, 353);
    show();
}

void TPlotChild::SetUpPlot() {
    XYPlot->setStatusTip(tr(kHint));
    XYPlot->setFocusPolicy(Qt::StrongFocus);
    // Right clicks must reach the plot as plain mouse events, because XYPlotMouseUp opens the menu
    // itself after updating the readout.
    XYPlot->setContextMenuPolicy(Qt::PreventContextMenu);
    XYPlot->SetFieldColor(Qt::white);
    XYPlot->SetZoom(ZoomPanDirection::Both);
    XYPlot->SetPan(ZoomPanDirection::Both);
    XYPlot->SetZoomShiftKeys(Qt::ShiftModifier);
    XYPlot->SetPanShiftKeys(Qt::ControlModifier);
    XYPlot->SetPanCursor(Qt::PointingHandCursor);

    Configure(XYPlot->LeftAxis(),
              {"Y Axis", 16, 6, "###0.####", kSilver, true, true, false, true, true});
    Configure(XYPlot->BottomAxis(),
              {"X Axis", 16, 4, "###0.####", kSilver, true, false, false, true, false});
    Configure(XYPlot->RightAxis(), {"", 6, 3, "###0.##", kGray, false, false, true, false, true});
    Configure(XYPlot->TopAxis(),
              {"     ", 18, 3, "###0.##", kGray, false, false, true, false, true});

    // The series is measured against the bottom and left axes, the same two that XYPlotMouseUp
    // uses for the readout.
    QLine = &XYPlot->AddSeries(XYPlot->BottomAxis(), XYPlot->LeftAxis());
    QLine->SetLineAttr({kNavy, true});
    QLine->SetPointAttr({PointKind::Ellipse, true, 7, 7, Qt::yellow, kNavy});
    QLine->OnDrawCustomPoint = [this](XYLine& series, QPainter& canvas, double xv, double yv, int x,
                                      int y) {
        QLineDrawCustomPoint(series, canvas, xv, yv, x, y);
    };
    QLine->OnCustomPointsDrawn = [this](XYLine& series, QPainter& canvas) {
        QLineCustomPointsDrawn(series, canvas);
    };

    // A vertical line at x = 0 on the bottom axis, drawn before the series so that lines and
    // points lie over it.
    X0LineMarker = new LineMarker(*XYPlot, XYPlot->BottomAxis(), MarkerOrientation::Vertical,
                                  MarkerWhenDraw::BeforeSeries);
    X0LineMarker->SetPosition(0.0);
    X0LineMarker->SetPen(QPen(Qt::black, 1, Qt::SolidLine));

    XYPlot->OnMouseUp = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift,
                               const QPoint& pos) { XYPlotMouseUp(button, shift, pos); };
    XYPlot->OnAxisZoom = [this](Axis& axis, double& min, double& max, bool& canZoom) {
        XYPlotAxisZoom(axis, min, max, canZoom);
    };
    XYPlot->OnFieldDraw = [this](QPainter& canvas, const QRect& field) {
        XYPlotFieldDraw(canvas, field);
    };
}

// Creates a menu entry whose handler is a member function called on this window. The action is
// returned so that SetUpMenu can still make it checkable or give it a shortcut.
QAction* TPlotChild::AddItem(QMenu* menu, const QString& caption, const QString& hint,
                             void (TPlotChild::*handler)()) {
    QAction* action = menu->addAction(caption);
    action->setStatusTip(hint);
    BindCommand(action, this, [this, handler] { (this->*handler)(); });
    return action;
}

void TPlotChild::SetUpMenu() {
    PopupMenu = new QMenu(this);
    mbCopyPopup = PopupMenu->addMenu(tr("&Copy"));
    mCopyPlotDIBPopup =
        AddItem(mbCopyPopup, tr("Plot as DIB"), tr("Copy plot image to clipboard as DIB"),
                &TPlotChild::mCopyPlotDIBClick);
    mCopyPlotMFPopup =
        AddItem(mbCopyPopup, tr("Plot as EMF"), tr("Copy plot image to clipboard as Metafile"),
                &TPlotChild::mCopyPlotMFClick);

    mbViewPopup = PopupMenu->addMenu(tr("&View"));
    mSetLimitsPopup = AddItem(mbViewPopup, tr("Set axis limits..."), tr("Set axis limits dialog"),
                              &TPlotChild::mSetLimitsClick);
    mAxispropertiesPopup =
        AddItem(mbViewPopup, tr("Axis properties..."), tr("Set some axis properties"),
                &TPlotChild::mAxispropertiesClick);
    mbViewPopup->addSeparator();
    mShowpointsPopup = AddItem(mbViewPopup, tr("Show points"), tr("Show/Hide points markers"),
                               &TPlotChild::mShowpointsClick);
    mShowlinesPopup = AddItem(mbViewPopup, tr("Show lines"), tr("Show/Hide lines between points "),
                              &TPlotChild::mShowlinesClick);
    mCustomdrawpointPopup =
        AddItem(mbViewPopup, tr("Custom draw point"), tr("Use custom procedure to draw points"),
                &TPlotChild::mCustomdrawpointClick);
    const std::pair<QAction*, QKeySequence> shortcuts[] = {
        {mShowpointsPopup, QKeySequence(Qt::ALT | Qt::Key_F2)},
        {mShowlinesPopup, QKeySequence(Qt::ALT | Qt::Key_F3)},
        {mCustomdrawpointPopup, QKeySequence(Qt::ALT | Qt::Key_F4)}};
    for (const auto& [action, key] : shortcuts) {
        action->setCheckable(true);
        action->setShortcut(key);
        // Limits the key to the plot window that holds the focus, so with several plots open only
        // that one reacts. Such a shortcut also needs the action on the window itself, not just in
        // the popup menu.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action); // the keys work while the window has the focus
    }
    // These marks must agree with what SetUpPlot gave the series: visible points and lines, and
    // ellipse markers. The mark on "Both" below matches its zoom setting in the same way.
    mShowpointsPopup->setChecked(true);
    mShowlinesPopup->setChecked(true);
    mCustomdrawpointPopup->setChecked(false);

    mbZoomPopup = PopupMenu->addMenu(tr("Zoom"));
    mbZoomPopup->menuAction()->setStatusTip(tr("Set enabled Zoom directions"));
    ZoomGroup = new QActionGroup(this);
    mZNPopup = AddItem(mbZoomPopup, tr("None"), tr("Disable Zoom"), &TPlotChild::mZNClick);
    mZHPopup = AddItem(mbZoomPopup, tr("Horizontal"),
                       tr("Enable Zoom along horizontal direction only"), &TPlotChild::mZHClick);
    mZVPopup = AddItem(mbZoomPopup, tr("Vertical"), tr("Enable Zoom along vertical direction only"),
                       &TPlotChild::mZVClick);
    mZBPopup = AddItem(mbZoomPopup, tr("Both"), tr("Enable Zoom in both directions"),
                       &TPlotChild::mZBClick);
    // The group is exclusive by default, so checking one direction unchecks the others and the
    // click handlers need not touch the marks.
    for (QAction* action : {mZNPopup, mZHPopup, mZVPopup, mZBPopup}) {
        action->setCheckable(true);
        ZoomGroup->addAction(action);
    }
    mZBPopup->setChecked(true);

    StatusBar->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is relative to the status bar, while a popup needs screen coordinates.
    connect(StatusBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->popup(StatusBar->mapToGlobal(pos)); });
}

// Both dialogs are children of this window: they are reused by the menu handlers and destroyed
// together with it.
void TPlotChild::FormCreate() {
    AxisPrptsDlg = new TFAxisPrptsDlg(this);
    AxisLmtsDlg = new TFAxisLmtsDlg(this);
}

void TPlotChild::FormActivate() {
    main_.MenuEnabled(false);
    main_.SetCaretText(QString());
    main_.SetModified(false);
}

void TPlotChild::closeEvent(QCloseEvent* event) {
    // Must come before the base class handles the event, while this window is still in the area's
    // list; FormClose counts on that.
    FormClose();
    QMdiSubWindow::closeEvent(event);
}

void TPlotChild::FormClose() {
    // The list still holds the closing window, so a size of 1 means that no document stays open.
    // With 2 or more, the main window's state is left to the remaining ones.
    if (main_.DocumentArea()->subWindowList().size() == 1) {
        main_.SetCaretText(QString());
        main_.SetModified(false);
        main_.MenuEnabled(false);
        main_.Action(QStringLiteral("FileCloseItem"))->setEnabled(false);
        main_.Action(QStringLiteral("FileCloseAllItem"))->setEnabled(false);
    }
}

// Any button updates the readout, so a right click shows the coordinates of the spot and then
// opens the menu there. The position is relative to the plot widget.
void TPlotChild::XYPlotMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, const QPoint& pos) {
    const double x = XYPlot->BottomAxis().ValueAt(pos.x());
    const double y = XYPlot->LeftAxis().ValueAt(pos.y());
    const QChar separator = DecimalSeparator();
    StatusPanel0->setText(QStringLiteral(" X=") + FormatFixed(x, 7, 4, separator) +
                          QStringLiteral("  Y=") + FormatFixed(y, 7, 4, separator));
    if (button == Qt::RightButton)
        PopupMenu->popup(XYPlot->mapToGlobal(pos));
}

// LabelWidthBound assumes this width of 7 and these 4 decimals; change both together.
QString TPlotChild::LabelText(double yv) const {
    return FormatFixed(yv, 7, 4, DecimalSeparator());
}

// Returns a width in pixels that must not be too small: QLineCustomPointsDrawn drops a label whose
// bounding box is covered, and a box too narrow would drop one that still shows at its right end.
int TPlotChild::LabelWidthBound(double yv) const {
    // The label's length without making its text: most labels of a dense plot
    // turn out to be covered and are never written. Rounding to 4 decimals
    // carries at most into one more integer digit, so counting the digits of
    // |yv| + 1 never comes out short.
    int length = 0;
    const double magnitude = std::fabs(yv);
    if (magnitude < 1e15) {
        // For -9.99996 the whole part 9 plus 1 is 10, so the length is 1 + 5 + 2 = 8, exactly that
        // of "-10.0000". The limit of 1e15 keeps the conversion to 64 bits in range.
        length = (std::signbit(yv) ? 1 : 0) + 5; // sign, point and decimals
        for (auto whole = static_cast<std::uint64_t>(magnitude) + 1; whole != 0; whole /= 10)
            ++length;
    } else {
        // Huge values, infinities and NaN land here. The largest double has 309 digits before the
        // point, so with sign, point and decimals it needs 315 characters.
        char buffer[400];
        length = static_cast<int>(
            std::to_chars(buffer, buffer + sizeof buffer, yv, std::chars_format::fixed, 4).ptr -
            buffer);
    }
    return std::max(7, length) * labelAdvance_;
}

void TPlotChild::QLineDrawCustomPoint(XYLine& series, QPainter& canvas, double, double yv, int x,
                                      int y) {
    // Every fourth point gets a label: after the reset in XYPlotFieldDraw the counter runs 1, 2,
    // 3, 4, so the 4th, 8th and 12th points are labelled.
    const bool labelled = ++PointLabelCounter > 3;
    if (labelled)
        PointLabelCounter = 0;
    if (gathering_) {
        // The label is stored before its point, so the current size is the index the point is
        // about to get.
        if (labelled)
            pendingLabels_.push_back({pending_.size(), yv});
        pending_.push_back({x, y});
        return;
    }
    const QImage& ball = PointImageList.front();
    canvas.drawImage(x - ball.width() / 2, y - ball.height() / 2, ball);
    if (!labelled)
        return;
    canvas.setFont(labelFont_);
    const int v = series.PointAttr().vSize;
    // With a vertical size of 7 the tick covers the rows y - 13 to y - 1, and the label's box ends
    // just above it. QLineCustomPointsDrawn repeats this geometry and must stay in step.
    canvas.drawLine(x - 1, y - 1, x - 1, y - v - 6);
    const QPen outline = canvas.pen();
    canvas.setBackground(canvas.brush());
    // Opaque mode fills the box behind the text with the brush colour. The pen is put back
    // afterwards because the next labelled point draws its tick with it.
    canvas.setBackgroundMode(Qt::OpaqueMode);
    canvas.setPen(labelColor_);
    canvas.drawText(QPoint(x - 3, y - v - 6 - labelHeight_ + labelAscent_), LabelText(yv));
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.setPen(outline);
}

// Has work only when XYPlotFieldDraw chose gathering and points arrived; otherwise the points, if
// any, are already on the canvas.
void TPlotChild::QLineCustomPointsDrawn(XYLine& series, QPainter& canvas) {
    if (!gathering_ || pending_.empty())
        return;
    gathering_ = false;
    const QRect field = XYPlot->FieldRect();
    const struct PointAttr attr = series.PointAttr();
    const int v = attr.vSize;
    const QRgb tick = attr.borderColor.rgba();
    const QImage& ball = PointImageList.front();
    StampCanvas stamps(field.size());
    // One byte per field pixel, row by row: in a field 400 wide, x = 5, y = 2 is entry 805. It
    // marks positions that already carry a ball, since an earlier point's ball at the same spot
    // would be hidden completely.
    std::vector<unsigned char> ballTaken(static_cast<std::size_t>(field.width()) * field.height(),
                                         0);
    // Last point first: its label, its tick, then its ball.
    auto label = pendingLabels_.rbegin();
    // Drawing one by one puts ball, tick and label on top of each other, and later points over
    // earlier ones. Going backwards therefore reverses the order within a point too. The labels
    // were stored with rising indices, so one reverse iterator keeps pace with the points.
    for (std::size_t i = pending_.size(); i-- > 0;) {
        const int x = pending_[i].x - field.left();
        const int y = pending_[i].y - field.top();
        if (label != pendingLabels_.rend() && label->index == i) {
            const double yv = (label++)->yv;
            const QRect bound(x - 3, y - v - 6 - labelHeight_, LabelWidthBound(yv), labelHeight_);
            // The cheap width bound decides first; text is formatted and rendered only for a label
            // that may still show.
            if (!stamps.Covered(bound)) {
                const QString text = LabelText(yv);
                const QFontMetrics metrics(labelFont_);
                // An image of zero width would be null and could not be painted on, hence the
                // minimum of 1.
                QImage label(std::max(1, metrics.horizontalAdvance(text)), labelHeight_,
                             QImage::Format_ARGB32_Premultiplied);
                label.fill(attr.color);
                QPainter painter(&label);
                painter.setFont(labelFont_);
                painter.setPen(labelColor_);
                painter.drawText(0, labelAscent_, text);
                painter.end();
                stamps.Stamp(StampShape(label), bound.x(), bound.y());
            }
            // The same v + 6 rows as the line in QLineDrawCustomPoint, in the border colour
            // instead of the canvas pen.
            stamps.Fill(QRect(x - 1, y - v - 6, 1, v + 6), tick);
        }
        unsigned char& taken = ballTaken[static_cast<std::size_t>(y) * field.width() + x];
        if (!taken) {
            taken = 1;
            stamps.Stamp(ballShape_, x - ball.width() / 2, y - ball.height() / 2);
        }
    }
    // Clearing keeps the vectors' memory, so the next paint can refill them without growing them
    // again.
    pending_.clear();
    pendingLabels_.clear();
    canvas.drawImage(field.topLeft(), stamps.Image());
}

void TPlotChild::XYPlotFieldDraw(QPainter& canvas, const QRect& field) {
    // Starting from zero at each paint gives the labels to the same points every time, and keeps
    // another window's count out of this one.
    PointLabelCounter = 0;
    // The point labels' font, measured once per paint rather than per label.
    labelFont_ = XYPlot->Font();
    labelColor_ = XYPlot->FontColor();
    // Measured for the device being painted on, as its resolution may differ from the screen's.
    const QFontMetrics metrics(labelFont_, canvas.device());
    labelHeight_ = std::abs(metrics.height());
    labelAscent_ = metrics.ascent();
    labelAdvance_ = 0;
    for (QChar c : QStringLiteral("0123456789-+., eE"))
        labelAdvance_ = std::max(labelAdvance_, metrics.horizontalAdvance(c));
    labelAdvance_ += 1;
    // Any other surface gets each point drawn directly by QLineDrawCustomPoint. Leftovers of an
    // earlier paint are dropped below.
    gathering_ = XYPlot->RasterTarget(canvas);
    pending_.clear();
    pendingLabels_.clear();
    // A tile without area could never cover the field.
    if (BGImage.width() <= 0 || BGImage.height() <= 0)
        return;
    // Tiles start at the field's top left corner: a field 400 pixels wide takes three of 154, at
    // offsets 0, 154 and 308, the last reaching past the edge.
    for (int t = field.top(); t <= field.bottom(); t += BGImage.height())
        for (int l = field.left(); l <= field.right(); l += BGImage.width())
            canvas.drawImage(l, t, BGImage);
}

void TPlotChild::XYPlotAxisZoom(Axis& axis, double&, double&, bool& canZoom) {
    // Axes are told apart by address. Refusing the zoom keeps the right and top axes at their
    // fixed range while the other two change.
    if (&axis == &XYPlot->RightAxis() || &axis == &XYPlot->TopAxis())
        canZoom = false;
}

void TPlotChild::mCopyPlotDIBClick() {
    XYPlot->CopyToClipboardBitmap();
}

void TPlotChild::mCopyPlotMFClick() {
    XYPlot->CopyToClipboardMetafile();
}

void TPlotChild::mSetLimitsClick() {
    RunAxisLimitsDialog(*XYPlot, *AxisLmtsDlg);
}

void TPlotChild::mAxispropertiesClick() {
    RunAxisPropertiesDialog(*XYPlot, *AxisPrptsDlg);
}

void TPlotChild::mShowpointsClick() {
    // The handler relies on the checkable action having switched its mark already, so the mark is
    // the new state. It applies to all series, unlike the custom drawing switch below.
    const bool visible = mShowpointsPopup->isChecked();
    for (int i = 0; i < XYPlot->SeriesCount(); ++i) {
        XYLine& series = XYPlot->Series(i);
        struct PointAttr attr = series.PointAttr();
        attr.visible = visible;
        series.SetPointAttr(attr);
    }
}

void TPlotChild::mShowlinesClick() {
    const bool visible = mShowlinesPopup->isChecked();
    for (int i = 0; i < XYPlot->SeriesCount(); ++i) {
        XYLine& series = XYPlot->Series(i);
        PenAttr attr = series.LineAttr();
        attr.visible = visible;
        series.SetLineAttr(attr);
    }
}

void TPlotChild::mCustomdrawpointClick() {
    struct PointAttr attr = QLine->PointAttr();
    // Only the kind changes; size, colours and visibility stay, and the vertical size goes on
    // setting the tick length for custom points.
    attr.kind = mCustomdrawpointPopup->isChecked() ? PointKind::Custom : PointKind::Ellipse;
    QLine->SetPointAttr(attr);
}

void TPlotChild::mZNClick() {
    XYPlot->SetZoom(ZoomPanDirection::None);
}

void TPlotChild::mZHClick() {
    XYPlot->SetZoom(ZoomPanDirection::Horizontal);
}

void TPlotChild::mZVClick() {
    XYPlot->SetZoom(ZoomPanDirection::Vertical);
}

void TPlotChild::mZBClick() {
    XYPlot->SetZoom(ZoomPanDirection::Both);
}
