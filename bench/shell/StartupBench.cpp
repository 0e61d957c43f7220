// Start-up time of the IDE: from exec to the interpreter's first prompt shown
// in the output pane (with the stand-in interpreter), against a bare Qt window
// holding the same widgets until its text pane has painted, both measured in
// the same run, taking turns, median of 20.
//
// Run it under X: it starts its own Xvfb and openbox when DISPLAY is unset.
#include "Commands.h"
#include "InterpreterSession.h"
#include "MainWindow.h"
#include "OutputView.h"
#include "OutputWindow.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <qcustomplot.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace sorvide::shell;

namespace {

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long long startNs = 0;

[[noreturn]] void report() {
    std::printf("%.3f\n", double(nowNs() - startNs) / 1e6);
    std::fflush(stdout);
    _exit(0);
}

// Reports when the watched widget paints while the condition holds.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<bool()> ready)
        : QObject(widget), ready_(std::move(ready)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && ready_())
            report();
        return false;
    }

private:
    std::function<bool()> ready_;
};

int runIde(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SorvIDE"));
    MainWindow form;
    sorvide::link::OutputView* pane = form.outputWindow()->pane();
    new PaintWatch(pane->viewport(), [&form] { return form.interpreterReady(); });
    form.showMaximized();
    return QApplication::exec();
}

// The same widgets as the IDE's window at start: its menus and items from
// the same table, a tool bar with a button for each of the IDE's, an editor
// for the command line, a docked text pane holding the prompt, a status bar
// of four panels; and, in the document area, an editor and a plot.
int runBare(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    for (const MenuSpec& spec : mainMenuTable()) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(spec.caption));
        for (const MenuItemSpec& item : spec.items) {
            if (item.kind == ItemKind::Separator) {
                menu->addSeparator();
            } else if (item.kind == ItemKind::Command) {
                QAction* action = menu->addAction(QString::fromLatin1(item.caption));
                action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
            }
        }
    }
    auto* tools = window.addToolBar(QStringLiteral("Tools"));
    for (const ToolBarSpec& bar : toolBarTable()) {
        for (const ToolButtonSpec& spec : bar.buttons) {
            auto* button = new QToolButton;
            button->setToolTip(QString::fromLatin1(spec.hint));
            button->setIcon(window.style()->standardIcon(QStyle::SP_FileIcon));
            tools->addWidget(button);
        }
    }
    auto* line = new QsciScintilla;
    line->setFixedSize(534, 74);
    tools->addWidget(line);
    auto* dock = new QDockWidget(QStringLiteral("Output"), &window);
    auto* pane = new QPlainTextEdit(QStringLiteral("> "));
    dock->setWidget(pane);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    for (int i = 0; i < 4; ++i)
        window.statusBar()->addWidget(new QLabel(QStringLiteral("Ready")));
    auto* area = new QMdiArea(&window);
    window.setCentralWidget(area);
    auto* editor = new QsciScintilla;
    editor->setText(QStringLiteral("(+ 1 2)"));
    area->addSubWindow(editor)->show();
    auto* plot = new QCustomPlot;
    plot->addGraph()->setData({0, 1, 2}, {0, 1, 0});
    area->addSubWindow(plot)->show();
    new PaintWatch(pane->viewport(), [] { return true; });
    window.showMaximized();
    return QApplication::exec();
}

double runChild(const char* self, const char* mode, const std::string& dir) {
    int out[2];
    if (pipe(out) != 0)
        std::exit(2);
    long long start = nowNs();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(2);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        std::string ns = std::to_string(start);
        execl(self, self, mode, ns.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char buffer[64] = {};
    ssize_t got = read(out[0], buffer, sizeof buffer - 1);
    close(out[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return got > 0 ? std::atof(buffer) : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void ensureDisplay(std::vector<pid_t>& helpers) {
    if (std::getenv("DISPLAY") != nullptr)
        return;
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(2);
    pid_t xvfb = fork();
    if (xvfb == 0) {
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    if (read(fds[0], number, sizeof number - 1) <= 0) {
        std::fprintf(stderr, "Xvfb did not start\n");
        std::exit(1);
    }
    close(fds[0]);
    setenv("DISPLAY", (":" + std::to_string(std::atoi(number))).c_str(), 1);
    helpers.push_back(xvfb);
    pid_t wm = fork();
    if (wm == 0) {
        execlp("openbox", "openbox", static_cast<char*>(nullptr));
        _exit(127);
    }
    helpers.push_back(wm);
    usleep(500000);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3) {
        startNs = std::atoll(argv[2]);
        qputenv("QT_QPA_PLATFORM", "xcb");
        return std::string(argv[1]) == "ide" ? runIde(1, argv) : runBare(1, argv);
    }
    std::vector<pid_t> helpers;
    ensureDisplay(helpers);
    char* resolved = realpath(argv[0], nullptr);
    std::string self = resolved;
    std::free(resolved);
    std::string bin = self.substr(0, self.rfind('/'));
    char pattern[] = "/tmp/sorvide-startup-XXXXXX";
    std::string dir = mkdtemp(pattern);
    if (symlink((bin + "/sorvane-standin").c_str(), (dir + "/sorvane").c_str()) != 0)
        return 2;
    // Warm the file cache so the first runs are like the others.
    runChild(self.c_str(), "bare", dir);
    runChild(self.c_str(), "ide", dir);
    std::vector<double> ide, bare;
    constexpr int kRuns = 20; // taking turns, so that load falls on both alike
    for (int i = 0; i < kRuns; ++i) {
        bare.push_back(runChild(self.c_str(), "bare", dir));
        ide.push_back(runChild(self.c_str(), "ide", dir));
    }
    double ideMs = median(ide), bareMs = median(bare);
    std::printf("start-up to the first prompt shown (median of %d): %.1f ms\n", kRuns, ideMs);
    std::printf("bare window with the same widgets painted: %.1f ms\n", bareMs);
    std::printf("ratio IDE / bare: %.2f (goal: at most 1.30)\n", ideMs / bareMs);
    unlink((dir + "/sorvane").c_str());
    rmdir(dir.c_str());
    // The window manager goes before the display it is on.
    for (auto it = helpers.rbegin(); it != helpers.rend(); ++it) {
        kill(*it, SIGTERM);
        waitpid(*it, nullptr, 0);
    }
    return 0;
}
