#pragma once

#include <QDockWidget>

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::link {

class OutputLines;
class OutputView;

// The output window: the read-only pane showing the interpreter's lines. The
// pane paints the lines themselves, so it is complete as soon as a piece of
// output has been stored. Window > Clear Output empties the lines, and
// Window > Save Output As writes them to a file.
class OutputWindow : public QDockWidget {
    Q_OBJECT
public:
    OutputWindow(shell::MainWindowApi& main, OutputLines& lines, QWidget* parent);

    OutputView* pane() const { return pane_; }

    // Brings the pane in line with the lines; `now` asks for the paint at
    // once rather than after the pane's pause.
    void refreshPane(bool now);
    void clearOutput();
    void saveOutputAs();

private:
    OutputView* pane_;
    shell::MainWindowApi& main_;
    OutputLines& lines_;
};

} // namespace sorvide::link
