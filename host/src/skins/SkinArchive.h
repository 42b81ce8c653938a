#pragma once
// Reads a skin package from a ZIP archive held in memory. The sizes an archive declares are
// never trusted: every entry is read with its own cap and the caps are counted as read.
#include "common/Result.h"
#include "skins/SkinLimits.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

struct zip;

namespace ruvo::skins {


class SkinArchive {
public:
    // Opens the archive and checks its size and the entry limit.
    static Result<SkinArchive> open(const QByteArray &bytes);

    // "" when "skin.json" is at the root, "<folder>/" when it is one folder deep.
    Result<QString> manifestPrefix() const;

    // Writes the entries below `prefix`, without it, into the existing folder `staging`.
    // Nothing is written outside `staging`.
    Result<void> extractTo(const QString &staging, const QString &prefix) const;

private:
    struct Closer {
        void operator()(zip *archive) const;
    };
    SkinArchive(QByteArray bytes, zip *archive);

    QByteArray m_bytes; // libzip reads from this buffer without owning it
    std::unique_ptr<zip, Closer> m_archive;
    qint64 m_entries = 0;
    // The entry names exactly as stored, in archive order. libzip turns a NUL inside a name
    // into a blank, which would let "extra\0.png" pass as "extra .png".
    QList<QByteArray> m_rawNames;
};

} // namespace ruvo::skins
