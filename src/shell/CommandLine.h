#pragma once

#include <QString>
#include <QStringList>

namespace sorvide::shell {

// What the program's arguments ask for: `sorvide [options] [FILE...]`. It is
// read before the application object exists, so --help and --version work
// without a display; the options of Qt itself pass through to it.
struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };

    Action action = Action::Run;
    QStringList files; // to open as documents, as given
    QString text;      // what Help, Version and Refuse print

    // The program's exit status when it does not run: 0, or 2 for a refusal.
    int exitStatus() const { return action == Action::Refuse ? 2 : 0; }
};

// arguments[0] is the program's name, as in argv.
CommandLine parseCommandLine(const QStringList& arguments, const QString& version);

} // namespace sorvide::shell
