#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace sorvide::help {

class DesktopOpener;

// The About box: product name, home-page link, copyright and version. It is
// shown without being modal; OK hides it until the next About.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(QWidget* parent, DesktopOpener& opener, const QString& homePage);

private:
    QLabel* productName_;
    QLabel* urlLabel_;
    QLabel* copyright_;
    QLabel* version_;
    QLabel* programIcon_;
    QPushButton* okButton_;

public:
    QLabel* productName() const { return productName_; }
    QLabel* urlLabel() const { return urlLabel_; }
    QLabel* copyright() const { return copyright_; }
    QLabel* version() const { return version_; }
    QLabel* programIcon() const { return programIcon_; }
    QPushButton* okButton() const { return okButton_; }

public slots:
    void okButtonClick();
    void urlLabelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    DesktopOpener& opener_;
    bool placed_ = false;
};

} // namespace sorvide::help
