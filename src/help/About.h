#pragma once

#include <QDialog>

class DesktopOpener;
class QLabel;
class QPushButton;

// The About box: product name, home-page link, copyright and version. It is
// shown without being modal; OK hides it until the next About.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox(QWidget* parent, DesktopOpener& opener, const QString& homePage);

    QLabel* ProductName;
    QLabel* URLLabel;
    QLabel* Copyright;
    QLabel* Version;
    QLabel* ProgramIcon;
    QPushButton* OKButton;

public slots:
    void OKButtonClick();
    void URLLabelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    DesktopOpener& opener_;
    bool placed_ = false;
};
