#include "RecentFiles.h"

#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sorvide::docs {

// The INI file is read and written by hand so that the section is named
// exactly "MRU Items" and paths are stored as they are, one per line; other
// sections of the file are kept.
namespace {

const QString kSection = QStringLiteral("MRU Items");

bool isSectionHeader(const QString& line) {
    QString trimmed = line.trimmed();
    return trimmed.startsWith(u'[') && trimmed.endsWith(u']');
}

bool isOurSection(const QString& line) {
    return line.trimmed().compare(u'[' + kSection + u']', Qt::CaseInsensitive) == 0;
}

QStringList readLines(const QString& iniFile) {
    QFile file(iniFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

} // namespace

void RecentFiles::add(const QString& path) {
    if (items_.contains(path))
        return;
    items_.prepend(path);
    while (items_.size() > kCapacity)
        items_.removeLast();
}

void RecentFiles::remove(const QString& path) {
    items_.removeAll(path);
}

void RecentFiles::load(const QString& iniFile) {
    items_.clear();
    QStringList byIndex(kCapacity);
    bool inSection = false;
    for (QString line : readLines(iniFile)) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (isSectionHeader(line)) {
            inSection = isOurSection(line);
            continue;
        }
        qsizetype equals = line.indexOf(u'=');
        if (!inSection || equals < 0)
            continue;
        QString key = line.left(equals).trimmed();
        bool number = false;
        int index = key.mid(1).toInt(&number);
        if (key.startsWith(u'F', Qt::CaseInsensitive) && number && index >= 0 && index < kCapacity)
            byIndex[index] = line.mid(equals + 1);
    }
    for (const QString& path : byIndex) {
        if (!path.isEmpty() && !items_.contains(path))
            items_.append(path);
    }
}

void RecentFiles::save(const QString& iniFile) const {
    QString text;
    bool inSection = false;
    const QStringList lines = readLines(iniFile);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (isSectionHeader(line))
            inSection = isOurSection(line);
        if (!inSection && !(i == lines.size() - 1 && line.isEmpty()))
            text += line + u'\n';
    }
    text += u'[' + kSection + QStringLiteral("]\n");
    int index = 0;
    for (const QString& path : items_) {
        // A path holding a line break cannot be stored in a line of the file.
        if (path.contains(u'\n') || path.contains(u'\r'))
            continue;
        text += QStringLiteral("F%1=%2\n").arg(index++).arg(path);
    }
    // A first run may find no config folder yet.
    QDir().mkpath(QFileInfo(iniFile).absolutePath());
    writeFileReplacing(iniFile, text.toUtf8());
}

} // namespace sorvide::docs
