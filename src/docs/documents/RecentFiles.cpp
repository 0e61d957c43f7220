#include "RecentFiles.h"

#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The INI file is read and written by hand so that the section is named
// exactly "MRU Items" and paths are stored as they are, one per line; other
// sections of the file are kept.
namespace {

const QString Section = QStringLiteral("MRU Items");

bool IsSectionHeader(const QString& line) {
    QString trimmed = line.trimmed();
    return trimmed.startsWith(u'[') && trimmed.endsWith(u']');
}

bool IsOurSection(const QString& line) {
    return line.trimmed().compare(u'[' + Section + u']', Qt::CaseInsensitive) == 0;
}

QStringList ReadLines(const QString& iniFile) {
    QFile file(iniFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

} // namespace

void RecentFiles::Add(const QString& path) {
    if (items_.contains(path))
        return;
    items_.prepend(path);
    while (items_.size() > Capacity)
        items_.removeLast();
}

void RecentFiles::Remove(const QString& path) {
    items_.removeAll(path);
}

void RecentFiles::Load(const QString& iniFile) {
    items_.clear();
    QStringList byIndex(Capacity);
    bool inSection = false;
    for (QString line : ReadLines(iniFile)) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (IsSectionHeader(line)) {
            inSection = IsOurSection(line);
            continue;
        }
        qsizetype equals = line.indexOf(u'=');
        if (!inSection || equals < 0)
            continue;
        QString key = line.left(equals).trimmed();
        bool number = false;
        int index = key.mid(1).toInt(&number);
        if (key.startsWith(u'F', Qt::CaseInsensitive) && number && index >= 0 && index < Capacity)
            byIndex[index] = line.mid(equals + 1);
    }
    for (const QString& path : byIndex) {
        if (!path.isEmpty() && !items_.contains(path))
            items_.append(path);
    }
}

void RecentFiles::Save(const QString& iniFile) const {
    QString text;
    bool inSection = false;
    const QStringList lines = ReadLines(iniFile);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (IsSectionHeader(line))
            inSection = IsOurSection(line);
        if (!inSection && !(i == lines.size() - 1 && line.isEmpty()))
            text += line + u'\n';
    }
    text += u'[' + Section + QStringLiteral("]\n");
    int index = 0;
    for (const QString& path : items_) {
        // A path holding a line break cannot be stored in a line of the file.
        if (path.contains(u'\n') || path.contains(u'\r'))
            continue;
        text += QStringLiteral("F%1=%2\n").arg(index++).arg(path);
    }
    // A first run may find no config folder yet.
    QDir().mkpath(QFileInfo(iniFile).absolutePath());
    WriteFileReplacing(iniFile, text.toUtf8());
}
