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

namespace {

const char* const kHint =
    "Shift+Drag to Zoom; Ctrl+Drag to Pan;Shift+Click to Restore; Right Click to Menu";

const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kGray(0x80, 0x80, 0x80);
const QColor kNavy(0x00, 0x00, 0x80);

QChar DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point[0];
}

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
    body->setFocusProxy(XYPlot);

    BGImage = PlotPictures::FieldTile();
    PointImageList.append(PlotPictures::Ball());
    SetUpPlot();
    SetUpMenu();
    FormCreate();

    QMdiArea* area = main_.DocumentArea();
    area->addSubWindow(this);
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

    QLine = &XYPlot->AddSeries(XYPlot->BottomAxis(), XYPlot->LeftAxis());
    QLine->SetLineAttr({kNavy, true});
    QLine->SetPointAttr({PointKind::Ellipse, true, 7, 7, Qt::yellow, kNavy});
    QLine->OnDrawCustomPoint = [this](XYLine& series, QPainter& canvas, double xv, double yv, int x,
                                      int y) {
        QLineDrawCustomPoint(series, canvas, xv, yv, x, y);
    };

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
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action); // the keys work while the window has the focus
    }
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
    for (QAction* action : {mZNPopup, mZHPopup, mZVPopup, mZBPopup}) {
        action->setCheckable(true);
        ZoomGroup->addAction(action);
    }
    mZBPopup->setChecked(true);

    StatusBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StatusBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->popup(StatusBar->mapToGlobal(pos)); });
}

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
    FormClose();
    QMdiSubWindow::closeEvent(event);
}

void TPlotChild::FormClose() {
    if (main_.DocumentArea()->subWindowList().size() == 1) {
        main_.SetCaretText(QString());
        main_.SetModified(false);
        main_.MenuEnabled(false);
        main_.Action(QStringLiteral("FileCloseItem"))->setEnabled(false);
        main_.Action(QStringLiteral("FileCloseAllItem"))->setEnabled(false);
    }
}

void TPlotChild::XYPlotMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, const QPoint& pos) {
    const double x = XYPlot->BottomAxis().ValueAt(pos.x());
    const double y = XYPlot->LeftAxis().ValueAt(pos.y());
    const QChar separator = DecimalSeparator();
    StatusPanel0->setText(QStringLiteral(" X=") + FormatFixed(x, 7, 4, separator) +
                          QStringLiteral("  Y=") + FormatFixed(y, 7, 4, separator));
    if (button == Qt::RightButton)
        PopupMenu->popup(XYPlot->mapToGlobal(pos));
}

void TPlotChild::QLineDrawCustomPoint(XYLine& series, QPainter& canvas, double, double yv, int x,
                                      int y) {
    const QImage& ball = PointImageList.front();
    canvas.drawImage(x - ball.width() / 2, y - ball.height() / 2, ball);
    if (++PointLabelCounter <= 3)
        return;
    PointLabelCounter = 0;
    canvas.setFont(XYPlot->Font());
    const int v = series.PointAttr().vSize;
    canvas.drawLine(x - 1, y - 1, x - 1, y - v - 6);
    const QFontMetrics metrics(canvas.font());
    const int h = std::abs(metrics.height());
    const QPen outline = canvas.pen();
    canvas.setBackground(canvas.brush());
    canvas.setBackgroundMode(Qt::OpaqueMode);
    canvas.setPen(Qt::black);
    canvas.drawText(QPoint(x - 3, y - v - 6 - h + metrics.ascent()),
                    FormatFixed(yv, 7, 4, DecimalSeparator()));
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.setPen(outline);
}

void TPlotChild::XYPlotFieldDraw(QPainter& canvas, const QRect& field) {
    PointLabelCounter = 0;
    // A tile without area could never cover the field.
    if (BGImage.width() <= 0 || BGImage.height() <= 0)
        return;
    for (int t = field.top(); t <= field.bottom(); t += BGImage.height())
        for (int l = field.left(); l <= field.right(); l += BGImage.width())
            canvas.drawImage(l, t, BGImage);
}

void TPlotChild::XYPlotAxisZoom(Axis& axis, double&, double&, bool& canZoom) {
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
