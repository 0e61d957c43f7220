/*
 * Turns the remembered window layout and command history into a JSON file and back. Reading parses
 * the file, checks its format mark and version, then the known members, and falls back to a
 * default SessionSettings as soon as one check fails, so a caller never gets half a file. Writing
 * uses the same member names, and the two sides must be changed together.
 */
#include "SessionSettings.h"

#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace sorvide::shell {

namespace {

const QString kFormat = QStringLiteral("SorvIDE session");
constexpr int kVersion = 1;
// Far beyond what 500 commands take; a bigger file is not ours.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

const QStringList kAreas = {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("top"),
                            QStringLiteral("bottom"), QStringLiteral("floating")};

// An absent key counts as success and leaves bytes as it was; a value that is not a string, or not
// strict base64, fails.
bool readBytes(const QJsonObject& object, const QString& key, QByteArray& bytes) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return false;
    auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    bytes = *decoded;
    return true;
}

// Every member present must have its type; one that does not makes the whole
// file foreign.
bool readObject(const QJsonObject& object, SessionSettings& settings) {
    if (object.value(QStringLiteral("format")).toString() != kFormat ||
        object.value(QStringLiteral("version")).toInt() != kVersion)
        return false;
    if (!readBytes(object, QStringLiteral("geometry"), settings.geometry) ||
        !readBytes(object, QStringLiteral("windowState"), settings.windowState))
        return false;
    const QJsonValue output = object.value(QStringLiteral("output"));
    if (output.isObject()) {
        const QJsonObject place = output.toObject();
        const QString area = place.value(QStringLiteral("area")).toString();
        const QJsonValue size = place.value(QStringLiteral("size"));
        // An absent area reads as an empty string, which kAreas does not hold, so it is refused.
        // The upper bound keeps the number within int for toInt below.
        if (!kAreas.contains(area) || !size.isDouble() || size.toDouble() < 0 ||
            size.toDouble() > 1e6)
            return false;
        settings.outputArea = area;
        settings.outputSize = size.toInt();
    } else if (!output.isUndefined()) {
        return false;
    }
    const QJsonValue history = object.value(QStringLiteral("history"));
    if (history.isArray()) {
        for (const QJsonValue entry : history.toArray()) {
            if (!entry.isString())
                return false;
            settings.history.append(entry.toString());
        }
        // The newest commands stand at the end, so the surplus goes from the front: of 620 entries
        // the first 120 are dropped.
        if (settings.history.size() > SessionSettings::kHistoryLimit)
            settings.history.remove(0, settings.history.size() - SessionSettings::kHistoryLimit);
    } else if (!history.isUndefined()) {
        return false;
    }
    return true;
}

} // namespace

SessionSettings SessionSettings::read(const QString& path) {
    QFile file(path);
    // A missing file has size 0 and passes the first test, then fails to open. The size is tested
    // before anything is loaded into memory.
    if (file.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    SessionSettings settings;
    // readObject may have filled some fields before it failed, so a fresh object is returned
    // instead of settings.
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        !readObject(document.object(), settings))
        return {};
    return settings;
}

void SessionSettings::write(const QString& path) const {
    QJsonObject object;
    object.insert(QStringLiteral("format"), kFormat);
    object.insert(QStringLiteral("version"), kVersion);
    object.insert(QStringLiteral("geometry"), QString::fromLatin1(geometry.toBase64()));
    object.insert(QStringLiteral("windowState"), QString::fromLatin1(windowState.toBase64()));
    // An empty or unknown area is left out, since readObject would refuse the whole file over it.
    if (kAreas.contains(outputArea))
        object.insert(QStringLiteral("output"), QJsonObject{{QStringLiteral("area"), outputArea},
                                                            {QStringLiteral("size"), outputSize}});
    QJsonArray entries;
    // With 620 commands the loop starts at index 120; with 500 or fewer it starts at 0.
    for (qsizetype i = qMax<qsizetype>(0, history.size() - kHistoryLimit); i < history.size(); ++i)
        entries.append(history[i]);
    object.insert(QStringLiteral("history"), entries);
    QDir().mkpath(QFileInfo(path).absolutePath());
    docs::writeFileReplacing(path, QJsonDocument(object).toJson());
}

QString SessionSettings::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
           QStringLiteral("/SorvIDE/session.json");
}

} // namespace sorvide::shell
