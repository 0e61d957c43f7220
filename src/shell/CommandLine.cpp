/*
 * Turns the argument list into a result that says whether to run with some files, print help or
 * the version, or refuse. Qt's own options are registered with the parser as well, so they are not
 * reported as unknown and their values are not mistaken for files. Nothing is printed here and the
 * program is not ended; the caller gets the text and acts on it.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace sorvide::shell {

namespace {

// The options QApplication takes for itself; they are accepted here and left
// in the arguments for it.
const char* const kQtValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "name",          "title",  "visual",
    "ncols"};
// These take no value: "-reverse a.txt" leaves a.txt as a file, while "-style Fusion a.txt"
// consumes Fusion first.
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "cmap", "nograb", "dograb", "sync"};

QString usageText(const QString& program) {
    return QStringLiteral("Usage: %1 [options] [FILE...]\n"
                          "SorvIDE, the IDE for the Sorvane language. Each FILE opens as a "
                          "document.\n\n"
                          "Options:\n"
                          "  -h, --help     Displays this help and exits.\n"
                          "  -v, --version  Displays the version and exits.\n")
        .arg(program);
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments, const QString& version) {
    const QString program =
        arguments.isEmpty() ? QStringLiteral("sorvide") : QFileInfo(arguments[0]).fileName();
    QCommandLineParser parser;
    // "-style Fusion" as Qt spells its options, not as "-s -t -y ...".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")},
                                         QStringLiteral("Displays the version."));
    parser.addOption(help);
    parser.addOption(showVersion);
    for (const char* name : kQtValueOptions) {
        // The value name is what makes the parser take the following argument as this option's
        // value.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    CommandLine line;
    // parse() skips the first element as the program name, so an empty list gets one put in.
    // Errors are tested first, so an unknown option is refused even next to --help, and help in
    // turn wins over version.
    if (!parser.parse(arguments.isEmpty() ? QStringList{program} : arguments)) {
        line.action = CommandLine::Action::Refuse;
        line.text =
            program + QStringLiteral(": ") + parser.errorText() + u'\n' + usageText(program);
    } else if (parser.isSet(help)) {
        line.action = CommandLine::Action::ShowHelp;
        line.text = usageText(program);
    } else if (parser.isSet(showVersion)) {
        line.action = CommandLine::Action::ShowVersion;
        line.text = QStringLiteral("SorvIDE %1\n").arg(version);
    } else {
        line.files = parser.positionalArguments();
    }
    return line;
}

} // namespace sorvide::shell
