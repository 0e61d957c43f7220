#pragma once

#include <QString>
#include <QStringList>

namespace sorvide::link {

// Where the IDE looks for its interpreter, in order: the folder it was started
// from, the folder of its own executable, ../libexec/sorvide/ beside that
// (the installed layout), and last the program named by SORVIDE_INTERPRETER.
struct InterpreterSearch {
    QString startDir;
    QString programDir;
    QString variable; // the value of SORVIDE_INTERPRETER, empty when unset

    // The search of this process: its current directory, its executable's
    // folder and its environment.
    static InterpreterSearch ofThisProcess(const QString& startDir);

    // Every place tried, in order, without repeats. A variable that names no
    // folder is looked up on PATH.
    QStringList places() const;
    // The first place holding an executable file. Throws shell::InOutError "Could
    // not find file %s" naming every place tried.
    QString find() const;
};

} // namespace sorvide::link
