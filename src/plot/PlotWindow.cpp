/*
 * Builds an MDI child window that shows one XY series with a right-click menu, a coordinate
 * readout and two dialogs, and supplies the drawing of custom points to the plot. The constructor
 * wires callbacks into the plot, and from then on painting and mouse events drive the code. Within
 * a paint, plotFieldDraw must run first: it resets the label counter, measures the label font and
 * decides whether points are gathered. seriesDrawCustomPoint then either draws a point at once or
 * queues it, and seriesCustomPointsDrawn turns the queue into one picture. The menu handlers copy
 * a style, change one field and set it back.
 */
#include "PlotWindow.h"

#include "AxisLimitsDialog.h"
#include "AxisPropertiesDialog.h"
#include "AxisRules.h"
#include "MainWindowApi.h"
#include "PlotPictures.h"
#include "StampCanvas.h"
#include "WindowPlacement.h"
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
#include <QStyle>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

namespace sorvide::plot {

namespace {

// Used as the status tip of both the window and the plot, and as the permanent text of the hint
// panel. It passes through tr() at each use, so a translation has to match this exact string.
const char* const kHint =
    "Shift+Drag to Zoom; Ctrl+Drag to Pan;Shift+Click to Restore; Right Click to Menu";

const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kGray(0x80, 0x80, 0x80);
const QColor kNavy(0x00, 0x00, 0x80);

// Takes the first character of the default locale's decimal point, or '.' when the locale gives an
// empty string. The readout and the point labels both go through here, so they agree on the
// separator.
QChar decimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point[0];
}

// Filled by position in setUpPlot, so reordering the fields, above all the five adjacent bools,
// would change the axes without a compile error.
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

// Applies one settings record to an axis. The line style and the non-inversed direction are the
// same for the four axes, so they are fixed here instead of being fields.
void configure(Axis& axis, const AxisSettings& s) {
    axis.setCaption(QString::fromLatin1(s.caption));
    axis.setMargin(s.margin);
    axis.setTicksCount(s.ticksCount);
    axis.setLabelFormat(QString::fromLatin1(s.labelFormat));
    axis.setLineStyle({Qt::black, true});
    axis.setGridStyle({s.gridColor, s.gridVisible});
    axis.setTicksLines(s.ticksLines);
    axis.setNoTicksLabel(s.noTicksLabel);
    axis.setTicksAdjusted(s.ticksAdjusted);
    axis.setInversed(false);
    // An automatic axis has both ends set to automatic; any other gets the fixed range 0 to 10,
    // which is what the right and top axes receive.
    if (s.automatic) {
        axis.setAutoMin(true);
        axis.setAutoMax(true);
    } else {
        axis.setMin(0.0);
        axis.setMax(10.0);
    }
}

} // namespace

// The order matters: the plot and status bar must exist before setUpPlot and setUpMenu use them,
// and the window is added to the document area only once its contents are complete.
PlotWindow::PlotWindow(shell::MainWindowApi& main) : main_(main) {
    // Closing destroys the window together with its child widgets, so pointers to it or its parts
    // must not be kept past a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Plot Window"));
    setWindowIcon(PlotPictures::plotIcon());
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    setStatusTip(tr(kHint));

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    plot_ = new XYPlot(body);
    statusBar_ = new QStatusBar(body);
    statusBar_->setSizeGripEnabled(false);
    coordinatePanel_ = new QLabel(statusBar_);
    coordinatePanel_->setMinimumWidth(120);
    hintPanel_ = new QLabel(tr(kHint), statusBar_);
    hintPanel_->setMinimumWidth(50);
    statusBar_->addWidget(coordinatePanel_);
    statusBar_->addWidget(hintPanel_, 1);
    layout->addWidget(plot_, 1);
    layout->addWidget(statusBar_);
    setWidget(body);
    // Focus given to the body goes on to the plot, which keeps it inside this window, where the
    // menu shortcuts are active.
    body->setFocusProxy(plot_);

    backgroundImage_ = PlotPictures::fieldTile();
    pointImages_.append(PlotPictures::ball());
    // Built once from the same image the direct path draws, because the gathered path stamps it
    // for many points per paint.
    ballShape_ = StampShape(pointImages_.front());
    setUpPlot();
    setUpMenu();
    buildForm();

    QMdiArea* area = main_.documentArea();
    // Read before this window is added and shown, since afterwards the active window could be this
    // one and the new window would be placed relative to itself.
    QMdiSubWindow* previous = area->activeSubWindow();
    const QRect before = previous != nullptr ? previous->geometry() : QRect();
    area->addSubWindow(this);
    // Connected before show() so that the first activation is handled too. The signal reports
    // whichever window becomes active, or null when none is, hence the comparison with this.
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        if (window == this)
            handleActivation();
    });
    // Sets the size that geometry() hands to placeNewWindow below.
    resize(548, 353);
    show();
    // The area's own placement can put a new window below its visible part.
    setGeometry(shell::placeNewWindow(geometry(), before, area->viewport()->rect(),
                                      style()->pixelMetric(QStyle::PM_TitleBarHeight)));
}

// Sets the initial look and behaviour of the plot and registers the callbacks. The point, line and
// zoom states chosen here must match the check marks set in setUpMenu, as neither is derived from
// the other.
void PlotWindow::setUpPlot() {
    plot_->setStatusTip(tr(kHint));
    plot_->setFocusPolicy(Qt::StrongFocus);
    // Right-button events then reach the plot as ordinary mouse events, and plotMouseUp opens the
    // menu itself. The default policy could lead to a second context menu request.
    plot_->setContextMenuPolicy(Qt::PreventContextMenu);
    plot_->setFieldColor(Qt::white);
    plot_->setZoom(ZoomPanDirection::Both);
    plot_->setPan(ZoomPanDirection::Both);
    plot_->setZoomShiftKeys(Qt::ShiftModifier);
    plot_->setPanShiftKeys(Qt::ControlModifier);
    plot_->setPanCursor(Qt::PointingHandCursor);

    configure(plot_->leftAxis(),
              {"Y Axis", 16, 6, "###0.####", kSilver, true, true, false, true, true});
    configure(plot_->bottomAxis(),
              {"X Axis", 16, 4, "###0.####", kSilver, true, false, false, true, false});
    // The right and top axes carry no series and have grid, tick lines and tick labels switched
    // off; plotAxisZoom keeps them from being zoomed.
    configure(plot_->rightAxis(), {"", 6, 3, "###0.##", kGray, false, false, true, false, true});
    configure(plot_->topAxis(),
              {"     ", 18, 3, "###0.##", kGray, false, false, true, false, true});

    // The series is owned by the plot and only referred to here. It is tied to the bottom and left
    // axes, the same pair plotMouseUp uses to convert a position into values.
    series_ = &plot_->addSeries(plot_->bottomAxis(), plot_->leftAxis());
    series_->setLineStyle({kNavy, true});
    series_->setPointStyle({PointKind::Ellipse, true, 7, 7, Qt::yellow, kNavy});
    // The callbacks capture this, which holds because the plot is a descendant of this window.
    series_->setOnDrawCustomPoint(
        [this](XYLine& series, QPainter& canvas, double xv, double yv, int x, int y) {
            seriesDrawCustomPoint(series, canvas, xv, yv, x, y);
        });
    series_->setOnCustomPointsDrawn(
        [this](XYLine& series, QPainter& canvas) { seriesCustomPointsDrawn(series, canvas); });

    // Marks x = 0 and is drawn before the series, so that points and lines lie over it.
    zeroLineMarker_ = new LineMarker(*plot_, plot_->bottomAxis(), MarkerOrientation::Vertical,
                                     MarkerWhenDraw::BeforeSeries);
    zeroLineMarker_->setPosition(0.0);
    zeroLineMarker_->setPen(QPen(Qt::black, 1, Qt::SolidLine));

    plot_->setOnMouseUp([this](Qt::MouseButton button, Qt::KeyboardModifiers shift,
                               const QPoint& pos) { plotMouseUp(button, shift, pos); });
    plot_->setOnAxisZoom([this](Axis& axis, double& min, double& max, bool& canZoom) {
        plotAxisZoom(axis, min, max, canZoom);
    });
    plot_->setOnFieldDraw(
        [this](QPainter& canvas, const QRect& field) { plotFieldDraw(canvas, field); });
}

// Creates a menu action with a status tip and binds it to a member function of this window. The
// handlers take no arguments, so those of checkable items read the new state from the action.
QAction* PlotWindow::addItem(QMenu* menu, const QString& caption, const QString& hint,
                             void (PlotWindow::*handler)()) {
    QAction* action = menu->addAction(caption);
    action->setStatusTip(hint);
    shell::bindCommand(action, this, [this, handler] { (this->*handler)(); });
    return action;
}

// Builds the popup menu shared by the plot and the status bar, with its Copy, View and Zoom
// submenus.
void PlotWindow::setUpMenu() {
    popupMenu_ = new QMenu(this);
    copyMenu_ = popupMenu_->addMenu(tr("&Copy"));
    copyBitmapAction_ =
        addItem(copyMenu_, tr("Plot as DIB"), tr("Copy plot image to clipboard as DIB"),
                &PlotWindow::copyBitmapClicked);
    copyVectorAction_ =
        addItem(copyMenu_, tr("Plot as EMF"), tr("Copy plot image to clipboard as Metafile"),
                &PlotWindow::copyVectorClicked);

    viewMenu_ = popupMenu_->addMenu(tr("&View"));
    setLimitsAction_ = addItem(viewMenu_, tr("Set axis limits..."), tr("Set axis limits dialog"),
                               &PlotWindow::setLimitsClicked);
    axisPropertiesAction_ =
        addItem(viewMenu_, tr("Axis properties..."), tr("Set some axis properties"),
                &PlotWindow::axisPropertiesClicked);
    viewMenu_->addSeparator();
    showPointsAction_ = addItem(viewMenu_, tr("Show points"), tr("Show/Hide points markers"),
                                &PlotWindow::showPointsClicked);
    showLinesAction_ = addItem(viewMenu_, tr("Show lines"), tr("Show/Hide lines between points "),
                               &PlotWindow::showLinesClicked);
    customDrawPointAction_ =
        addItem(viewMenu_, tr("Custom draw point"), tr("Use custom procedure to draw points"),
                &PlotWindow::customDrawPointClicked);
    // Shift rather than Alt with F2 to F4: Linux desktops keep Alt+F2 (run),
    // Alt+F3 (finder) and Alt+F4 (close the window) for themselves.
    const std::pair<QAction*, QKeySequence> shortcuts[] = {
        {showPointsAction_, QKeySequence(Qt::SHIFT | Qt::Key_F2)},
        {showLinesAction_, QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        {customDrawPointAction_, QKeySequence(Qt::SHIFT | Qt::Key_F4)}};
    for (const auto& [action, key] : shortcuts) {
        action->setCheckable(true);
        action->setShortcut(key);
        // Each plot window has its own actions with these same keys, so the context restricts a
        // key to the window that contains the focus.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Asks for the key to be shown next to the item even where the platform hides shortcuts in
        // context menus.
        action->setShortcutVisibleInContextMenu(true);
        addAction(action); // the keys work while the window has the focus
    }
    // These three mirror setUpPlot: points visible, line visible, and the point kind Ellipse
    // rather than Custom.
    showPointsAction_->setChecked(true);
    showLinesAction_->setChecked(true);
    customDrawPointAction_->setChecked(false);

    zoomMenu_ = popupMenu_->addMenu(tr("Zoom"));
    zoomMenu_->menuAction()->setStatusTip(tr("Set enabled Zoom directions"));
    // An action group is exclusive by default, so choosing one direction unchecks the previous
    // one.
    zoomGroup_ = new QActionGroup(this);
    zoomNoneAction_ =
        addItem(zoomMenu_, tr("None"), tr("Disable Zoom"), &PlotWindow::zoomNoneClicked);
    zoomHorizontalAction_ =
        addItem(zoomMenu_, tr("Horizontal"), tr("Enable Zoom along horizontal direction only"),
                &PlotWindow::zoomHorizontalClicked);
    zoomVerticalAction_ =
        addItem(zoomMenu_, tr("Vertical"), tr("Enable Zoom along vertical direction only"),
                &PlotWindow::zoomVerticalClicked);
    zoomBothAction_ = addItem(zoomMenu_, tr("Both"), tr("Enable Zoom in both directions"),
                              &PlotWindow::zoomBothClicked);
    for (QAction* action :
         {zoomNoneAction_, zoomHorizontalAction_, zoomVerticalAction_, zoomBothAction_}) {
        action->setCheckable(true);
        zoomGroup_->addAction(action);
    }
    zoomBothAction_->setChecked(true);

    // The status bar requests its menu through the signal, unlike the plot, whose menu is opened
    // by plotMouseUp.
    statusBar_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(statusBar_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popupMenu_->popup(statusBar_->mapToGlobal(pos)); });
}

// Both dialogs are created once with this window as parent and reused at each opening, so they
// live exactly as long as the window.
void PlotWindow::buildForm() {
    axisPropertiesDialog_ = new AxisPropertiesDialog(this);
    axisLimitsDialog_ = new AxisLimitsDialog(this);
}

// Puts the main window into the state for a plot: menus disabled, no caret position and no
// modified mark, whatever the previously active document had left there.
void PlotWindow::handleActivation() {
    main_.setMenusEnabled(false);
    main_.setCaretText(QString());
    main_.setModified(false);
}

// The bookkeeping runs before the base class handles the close, while this window is still in the
// document area's list; handleClose counts on that.
void PlotWindow::closeEvent(QCloseEvent* event) {
    handleClose();
    QMdiSubWindow::closeEvent(event);
}

void PlotWindow::handleClose() {
    // The list still includes the closing window, so a size of 1 means no other document remains.
    // With others open, the main window is left alone.
    if (main_.documentArea()->subWindowList().size() == 1) {
        main_.setCaretText(QString());
        main_.setModified(false);
        main_.setMenusEnabled(false);
        main_.action(QStringLiteral("FileCloseItem"))->setEnabled(false);
        main_.action(QStringLiteral("FileCloseAllItem"))->setEnabled(false);
    }
}

// Shows the axis values under the pointer for whichever button was released, and opens the menu on
// a right release. The position is in plot coordinates, hence mapToGlobal for the popup.
void PlotWindow::plotMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, const QPoint& pos) {
    const double x = plot_->bottomAxis().valueAt(pos.x());
    const double y = plot_->leftAxis().valueAt(pos.y());
    const QChar separator = decimalSeparator();
    coordinatePanel_->setText(QStringLiteral(" X=") + formatFixed(x, 7, 4, separator) +
                              QStringLiteral("  Y=") + formatFixed(y, 7, 4, separator));
    if (button == Qt::RightButton)
        popupMenu_->popup(plot_->mapToGlobal(pos));
}

// Produces the label text for both drawing paths. The width 7 and the 4 decimals are assumed again
// in labelWidthBound, so the two must change together.
QString PlotWindow::labelText(double yv) const {
    return formatFixed(yv, 7, 4, decimalSeparator());
}

// Gives a width in pixels that the label is meant not to exceed. An estimate too large merely
// costs a needless drawing, while one too small could drop a label that is partly visible.
int PlotWindow::labelWidthBound(double yv) const {
    // The label's length without making its text: most labels of a dense plot
    // turn out to be covered and are never written. Rounding to 4 decimals
    // carries at most into one more integer digit, so counting the digits of
    // |yv| + 1 never comes out short.
    int length = 0;
    const double magnitude = std::fabs(yv);
    // Below this limit the cast to an integer cannot overflow. Larger values, infinities and NaN,
    // for which the comparison is false, take the other branch.
    if (magnitude < 1e15) {
        length = (std::signbit(yv) ? 1 : 0) + 5; // sign, point and decimals
        // For 9.99996 the whole part plus one is 10, giving 2 digits and a length of 7, which is
        // that of "10.0000". For -123.5 it is 1 + 5 + 3 = 9, as in "-123.5000".
        for (auto whole = static_cast<std::uint64_t>(magnitude) + 1; whole != 0; whole /= 10)
            ++length;
    } else {
        // The longest finite double needs 309 integer digits plus sign, point and 4 decimals, 315
        // characters, so the buffer suffices.
        char buffer[400];
        length = static_cast<int>(
            std::to_chars(buffer, buffer + sizeof buffer, yv, std::chars_format::fixed, 4).ptr -
            buffer);
    }
    return std::max(7, length) * labelAdvance_;
}

// Handles one custom point: a ball, and on every fourth call a tick and a value label above it.
// The counter advances before the two paths split, so both label the same points.
void PlotWindow::seriesDrawCustomPoint(XYLine& series, QPainter& canvas, double, double yv, int x,
                                       int y) {
    // With the counter starting at 0, the 4th, 8th and 12th points of a paint are labelled, that
    // is, the indices 3, 7 and 11.
    const bool labelled = ++pointLabelCounter_ > 3;
    if (labelled)
        pointLabelCounter_ = 0;
    // The label must be recorded before the point is pushed, because the queue's current size is
    // the index the point is about to get.
    if (gathering_) {
        if (labelled)
            pendingLabels_.push_back({pending_.size(), yv});
        pending_.push_back({x, y});
        return;
    }
    const QImage& ball = pointImages_.front();
    canvas.drawImage(x - ball.width() / 2, y - ball.height() / 2, ball);
    if (!labelled)
        return;
    canvas.setFont(labelFont_);
    const int v = series.pointStyle().vSize;
    // The tick covers rows y - v - 6 to y - 1, so with v = 7 it is 13 pixels high. The fill in
    // seriesCustomPointsDrawn must cover the same rows.
    canvas.drawLine(x - 1, y - 1, x - 1, y - v - 6);
    // The pen and background mode are put back after the text, since the ticks of later points are
    // drawn with that pen.
    const QPen outline = canvas.pen();
    // Opaque mode paints the text's background with the brush colour, giving the label a filled
    // box.
    canvas.setBackground(canvas.brush());
    canvas.setBackgroundMode(Qt::OpaqueMode);
    canvas.setPen(labelColor_);
    canvas.drawText(QPoint(x - 3, y - v - 6 - labelHeight_ + labelAscent_), labelText(yv));
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.setPen(outline);
}

// Renders the queued points into an off-screen picture, last point first, and draws it onto the
// canvas in one call. Does nothing when points were drawn directly or none were queued.
void PlotWindow::seriesCustomPointsDrawn(XYLine& series, QPainter& canvas) {
    if (!gathering_ || pending_.empty())
        return;
    // Ends gathering, so custom points that arrive later in the same paint are drawn at once, over
    // this picture.
    gathering_ = false;
    const QRect field = plot_->fieldRect();
    const PointStyle attr = series.pointStyle();
    const int v = attr.vSize;
    const QRgb tick = attr.borderColor.rgba();
    const QImage& ball = pointImages_.front();
    StampCanvas stamps(field.size());
    // One flag per field pixel, set once a ball is centred there. A further ball on that centre
    // would cover exactly the same pixels and show nothing, so it is skipped without testing its
    // shape.
    std::vector<unsigned char> ballTaken(static_cast<std::size_t>(field.width()) * field.height(),
                                         0);
    // Last point first: its label, its tick, then its ball.
    auto label = pendingLabels_.rbegin();
    // The labels were queued in rising index order, so one reverse iterator keeps step with the
    // points. With 9 points the labels sit at indices 7 and 3, and the loop meets 7 first.
    for (std::size_t i = pending_.size(); i-- > 0;) {
        const int x = pending_[i].x - field.left();
        const int y = pending_[i].y - field.top();
        if (label != pendingLabels_.rend() && label->index == i) {
            // The iterator advances even if the label turns out to be covered; otherwise it would
            // stay on this index and no earlier label would match.
            const double yv = (label++)->yv;
            // The box stands directly on the tick: with v = 7 and a label height of 13 it starts
            // at y - 26 and ends at y - 14, one row above the tick.
            const QRect bound(x - 3, y - v - 6 - labelHeight_, labelWidthBound(yv), labelHeight_);
            if (!stamps.covered(bound)) {
                const QString text = labelText(yv);
                const QFontMetrics metrics(labelFont_);
                // A width of at least 1 keeps the image valid for the painter even if the text
                // measures zero.
                QImage label(std::max(1, metrics.horizontalAdvance(text)), labelHeight_,
                             QImage::Format_ARGB32_Premultiplied);
                // Plays the part of the opaque text background in the direct path: with an opaque
                // colour, the whole box becomes part of the stamp, not just the glyphs.
                label.fill(attr.color);
                QPainter painter(&label);
                painter.setFont(labelFont_);
                painter.setPen(labelColor_);
                painter.drawText(0, labelAscent_, text);
                // The painter has to let go of the image before its pixels are read for the stamp.
                painter.end();
                stamps.stamp(StampShape(label), bound.x(), bound.y());
            }
            stamps.fill(QRect(x - 1, y - v - 6, 1, v + 6), tick);
        }
        unsigned char& taken = ballTaken[static_cast<std::size_t>(y) * field.width() + x];
        if (!taken) {
            taken = 1;
            stamps.stamp(ballShape_, x - ball.width() / 2, y - ball.height() / 2);
        }
    }
    // clear() keeps the vectors' memory, so the next paint can queue as many points without
    // allocating again.
    pending_.clear();
    pendingLabels_.clear();
    // Pixels no stamp reached are transparent, so whatever was already painted in the field shows
    // through.
    canvas.drawImage(field.topLeft(), stamps.image());
}

// Prepares the state for the custom points of this paint, then tiles the background. The
// preparation must stay ahead of the early return, or a window without a tile would reuse old
// label metrics and queues.
void PlotWindow::plotFieldDraw(QPainter& canvas, const QRect& field) {
    // Restarting the count puts the labels on the same points at each repaint instead of letting
    // them wander.
    pointLabelCounter_ = 0;
    // The point labels' font, measured once per paint rather than per label.
    labelFont_ = plot_->textFont();
    labelColor_ = plot_->textColor();
    const QFontMetrics metrics(labelFont_, canvas.device());
    labelHeight_ = std::abs(metrics.height());
    labelAscent_ = metrics.ascent();
    labelAdvance_ = 0;
    // The widest of these characters, plus one pixel, is the width per character that
    // labelWidthBound multiplies by.
    for (QChar c : QStringLiteral("0123456789-+., eE"))
        labelAdvance_ = std::max(labelAdvance_, metrics.horizontalAdvance(c));
    labelAdvance_ += 1;
    // Points are gathered only for a raster target; on others, seriesDrawCustomPoint draws each
    // point itself.
    gathering_ = plot_->rasterTarget(canvas);
    pending_.clear();
    pendingLabels_.clear();
    // A tile without area could never cover the field.
    if (backgroundImage_.width() <= 0 || backgroundImage_.height() <= 0)
        return;
    // Tiles start at the field's top left corner. QRect's bottom and right are inclusive, hence
    // <=, and the last tile may reach past the field: a width of 100 with 64-pixel tiles takes
    // two.
    for (int t = field.top(); t <= field.bottom(); t += backgroundImage_.height())
        for (int l = field.left(); l <= field.right(); l += backgroundImage_.width())
            canvas.drawImage(l, t, backgroundImage_);
}

// Refuses zooming for the right and top axes, recognised by address, and leaves the plot's
// decision for the other axes unchanged.
void PlotWindow::plotAxisZoom(Axis& axis, double&, double&, bool& canZoom) {
    if (&axis == &plot_->rightAxis() || &axis == &plot_->topAxis())
        canZoom = false;
}

void PlotWindow::copyBitmapClicked() {
    plot_->copyToClipboardBitmap();
}

void PlotWindow::copyVectorClicked() {
    plot_->copyToClipboardMetafile();
}

void PlotWindow::setLimitsClicked() {
    runAxisLimitsDialog(*plot_, *axisLimitsDialog_);
}

void PlotWindow::axisPropertiesClicked() {
    runAxisPropertiesDialog(*plot_, *axisPropertiesDialog_);
}

// Changes the visibility alone on a copy of each series' style, so kind, size and colours survive
// hiding and showing again.
void PlotWindow::showPointsClicked() {
    const bool visible = showPointsAction_->isChecked();
    for (int i = 0; i < plot_->seriesCount(); ++i) {
        XYLine& series = plot_->series(i);
        PointStyle attr = series.pointStyle();
        attr.visible = visible;
        series.setPointStyle(attr);
    }
}

void PlotWindow::showLinesClicked() {
    const bool visible = showLinesAction_->isChecked();
    for (int i = 0; i < plot_->seriesCount(); ++i) {
        XYLine& series = plot_->series(i);
        LineStyle attr = series.lineStyle();
        attr.visible = visible;
        series.setLineStyle(attr);
    }
}

// Affects just the window's own series, unlike the two visibility handlers. Unchecking returns to
// Ellipse, the kind set in setUpPlot.
void PlotWindow::customDrawPointClicked() {
    PointStyle attr = series_->pointStyle();
    attr.kind = customDrawPointAction_->isChecked() ? PointKind::Custom : PointKind::Ellipse;
    series_->setPointStyle(attr);
}

// The four zoom handlers change the zoom direction alone; panning stays enabled both ways as set
// in setUpPlot.
void PlotWindow::zoomNoneClicked() {
    plot_->setZoom(ZoomPanDirection::None);
}

void PlotWindow::zoomHorizontalClicked() {
    plot_->setZoom(ZoomPanDirection::Horizontal);
}

void PlotWindow::zoomVerticalClicked() {
    plot_->setZoom(ZoomPanDirection::Vertical);
}

void PlotWindow::zoomBothClicked() {
    plot_->setZoom(ZoomPanDirection::Both);
}

} // namespace sorvide::plot
