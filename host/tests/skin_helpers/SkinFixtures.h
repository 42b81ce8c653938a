#pragma once
// Small helpers to lay out skin folders and manifests on disk for the skin tests.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace ruvo::test {

// A manifest with the given id and one state per (pose, file) pair.
inline QByteArray manifest(const QString &id, const QList<QPair<QString, QString>> &states = {{"idle", "idle.png"}})
{
    QJsonObject stateObject;
    for (const auto &[pose, file] : states)
        stateObject.insert(pose, QJsonObject{{"file", file}, {"effect", "breathe"}});
    return QJsonDocument(QJsonObject{{"id", id}, {"name", "测试皮肤"}, {"type", "image-pose"}, {"states", stateObject}})
        .toJson(QJsonDocument::Compact);
}

// Bytes that compress well but still show where a cut happened.
inline QByteArray patternBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

// Fake picture bytes: the host never decodes pictures, only carries them.
inline QByteArray picture(const QByteArray &tag = "idle") { return QByteArray("\x89PNG\r\n\x1a\n", 8) + tag; }

inline void putFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A skin folder holding a manifest and its idle picture.
inline void putSkin(const QString &folder, const QString &id, const QByteArray &idle = picture())
{
    putFile(folder + "/skin.json", manifest(id));
    putFile(folder + "/idle.png", idle);
}

// Every file and link below `root`, relative and sorted; folders are implied by their files.
inline QStringList filesBelow(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    found.sort();
    return found;
}

// The names directly inside `folder`, links and hidden ones included.
inline QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Expected texts ending in ": " are followed by the system's or libzip's own message.
inline bool matchesError(const QString &actual, const QString &expected)
{
    return expected.endsWith(QStringLiteral(": ")) ? actual.startsWith(expected) : actual == expected;
}

} // namespace ruvo::test
