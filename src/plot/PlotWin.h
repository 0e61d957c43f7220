#pragma once

#include "PointStamps.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMdiSubWindow>
#include <cstdint>
#include <vector>

class Axis;
class LineMarker;
class MainWindowApi;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPainter;
class QStatusBar;
class TFAxisLmtsDlg;
class TFAxisPrptsDlg;
class XYLine;
class XYPlot;

// A plot window: one data series as an XY graph, a child of the main window's
// document area like the source documents.
class TPlotChild : public QMdiSubWindow {
    Q_OBJECT
public:
    // Creates the window in the main window's document area and shows it.
    explicit TPlotChild(MainWindowApi& main);

    ::XYPlot* XYPlot;
    QStatusBar* StatusBar;
    QLabel* StatusPanel0; // the coordinate readout
    QLabel* StatusPanel1; // the hint
    XYLine* QLine;
    LineMarker* X0LineMarker;
    QImage BGImage;
    QList<QImage> PointImageList;

    QMenu* PopupMenu;
    QMenu* mbCopyPopup;
    QAction* mCopyPlotDIBPopup;
    QAction* mCopyPlotMFPopup;
    QMenu* mbViewPopup;
    QAction* mSetLimitsPopup;
    QAction* mAxispropertiesPopup;
    QAction* mShowpointsPopup;
    QAction* mShowlinesPopup;
    QAction* mCustomdrawpointPopup;
    QMenu* mbZoomPopup;
    QActionGroup* ZoomGroup;
    QAction* mZNPopup;
    QAction* mZHPopup;
    QAction* mZVPopup;
    QAction* mZBPopup;

    TFAxisPrptsDlg* AxisPrptsDlg;
    TFAxisLmtsDlg* AxisLmtsDlg;

    // Custom-drawn points since the last repaint of a plot field, shared by
    // all plot windows (painting is one window at a time).
    static inline std::uint8_t PointLabelCounter = 0;

    void FormActivate();
    void XYPlotMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);
    void QLineDrawCustomPoint(XYLine& series, QPainter& canvas, double xv, double yv, int x, int y);
    void QLineCustomPointsDrawn(XYLine& series, QPainter& canvas);
    void XYPlotFieldDraw(QPainter& canvas, const QRect& field);
    void XYPlotAxisZoom(Axis& axis, double& min, double& max, bool& canZoom);
    void mCopyPlotDIBClick();
    void mCopyPlotMFClick();
    void mSetLimitsClick();
    void mAxispropertiesClick();
    void mShowpointsClick();
    void mShowlinesClick();
    void mCustomdrawpointClick();
    void mZNClick();
    void mZHClick();
    void mZVClick();
    void mZBClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void SetUpPlot();
    void SetUpMenu();
    QAction* AddItem(QMenu* menu, const QString& caption, const QString& hint,
                     void (TPlotChild::*handler)());

    QString LabelText(double yv) const;
    int LabelWidthBound(double yv) const;

    MainWindowApi& main_;
    QFont labelFont_;
    QColor labelColor_;
    int labelHeight_ = 0;
    int labelAscent_ = 0;
    int labelAdvance_ = 0; // the widest character a label can hold
    // On a raster surface the custom points of a paint are gathered and
    // stamped together, last first, which draws what drawing them one by one
    // would.
    // A million points pass through here per paint, so a point is kept small
    // and the labelled ones keep their value on the side.
    struct PendingPoint {
        int x, y;
    };
    struct PendingLabel {
        std::size_t index; // into pending_
        double yv;
    };
    bool gathering_ = false;
    std::vector<PendingPoint> pending_;
    std::vector<PendingLabel> pendingLabels_;
    StampShape ballShape_;
};
