#pragma once

#include "StampShape.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMdiSubWindow>
#include <cstdint>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPainter;
class QStatusBar;

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::plot {

class Axis;
class LineMarker;
class AxisLimitsDialog;
class AxisPropertiesDialog;
class XYLine;
class XYPlot;

// A plot window: one data series as an XY graph, a child of the main window's
// document area like the source documents.
class PlotWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    // Creates the window in the main window's document area and shows it.
    explicit PlotWindow(shell::MainWindowApi& main);

private:
    XYPlot* plot_;
    QStatusBar* statusBar_;
    QLabel* coordinatePanel_; // the coordinate readout
    QLabel* hintPanel_;       // the hint
    XYLine* series_;
    LineMarker* zeroLineMarker_;
    QImage backgroundImage_;
    QList<QImage> pointImages_;
    QMenu* popupMenu_;
    QMenu* copyMenu_;
    QAction* copyBitmapAction_;
    QAction* copyVectorAction_;
    QMenu* viewMenu_;
    QAction* setLimitsAction_;
    QAction* axisPropertiesAction_;
    QAction* showPointsAction_;
    QAction* showLinesAction_;
    QAction* customDrawPointAction_;
    QMenu* zoomMenu_;
    QActionGroup* zoomGroup_;
    QAction* zoomNoneAction_;
    QAction* zoomHorizontalAction_;
    QAction* zoomVerticalAction_;
    QAction* zoomBothAction_;
    AxisPropertiesDialog* axisPropertiesDialog_;
    AxisLimitsDialog* axisLimitsDialog_;
    static inline std::uint8_t pointLabelCounter_ = 0;

public:
    XYPlot* plot() const { return plot_; }
    QStatusBar* statusBar() const { return statusBar_; }
    QLabel* coordinatePanel() const { return coordinatePanel_; }
    QLabel* hintPanel() const { return hintPanel_; }
    XYLine* series() const { return series_; }
    LineMarker* zeroLineMarker() const { return zeroLineMarker_; }
    const QImage& backgroundImage() const { return backgroundImage_; }
    const QList<QImage>& pointImages() const { return pointImages_; }

    QMenu* popupMenu() const { return popupMenu_; }
    QMenu* copyMenu() const { return copyMenu_; }
    QAction* copyBitmapAction() const { return copyBitmapAction_; }
    QAction* copyVectorAction() const { return copyVectorAction_; }
    QMenu* viewMenu() const { return viewMenu_; }
    QAction* setLimitsAction() const { return setLimitsAction_; }
    QAction* axisPropertiesAction() const { return axisPropertiesAction_; }
    QAction* showPointsAction() const { return showPointsAction_; }
    QAction* showLinesAction() const { return showLinesAction_; }
    QAction* customDrawPointAction() const { return customDrawPointAction_; }
    QMenu* zoomMenu() const { return zoomMenu_; }
    QActionGroup* zoomGroup() const { return zoomGroup_; }
    QAction* zoomNoneAction() const { return zoomNoneAction_; }
    QAction* zoomHorizontalAction() const { return zoomHorizontalAction_; }
    QAction* zoomVerticalAction() const { return zoomVerticalAction_; }
    QAction* zoomBothAction() const { return zoomBothAction_; }

    AxisPropertiesDialog* axisPropertiesDialog() const { return axisPropertiesDialog_; }
    AxisLimitsDialog* axisLimitsDialog() const { return axisLimitsDialog_; }

    // Custom-drawn points since the last repaint of a plot field, shared by
    // all plot windows (painting is one window at a time).
    static std::uint8_t pointLabelCounter() { return pointLabelCounter_; }

    void handleActivation();
    void plotMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);
    void seriesDrawCustomPoint(XYLine& series, QPainter& canvas, double xv, double yv, int x,
                               int y);
    void seriesCustomPointsDrawn(XYLine& series, QPainter& canvas);
    void plotFieldDraw(QPainter& canvas, const QRect& field);
    void plotAxisZoom(Axis& axis, double& min, double& max, bool& canZoom);
    void copyBitmapClicked();
    void copyVectorClicked();
    void setLimitsClicked();
    void axisPropertiesClicked();
    void showPointsClicked();
    void showLinesClicked();
    void customDrawPointClicked();
    void zoomNoneClicked();
    void zoomHorizontalClicked();
    void zoomVerticalClicked();
    void zoomBothClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildForm();
    void handleClose();
    void setUpPlot();
    void setUpMenu();
    QAction* addItem(QMenu* menu, const QString& caption, const QString& hint,
                     void (PlotWindow::*handler)());

    QString labelText(double yv) const;
    int labelWidthBound(double yv) const;

    shell::MainWindowApi& main_;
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

} // namespace sorvide::plot
