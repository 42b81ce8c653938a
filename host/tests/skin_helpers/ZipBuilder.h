#pragma once
// Builds ZIP archives in memory for the skin tests, with any entry names, including the ones
// an archiver would refuse to make.
#include "SkinFixtures.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <zip.h>

#include <memory>

namespace ruvo::test {

struct ZipEntry {
    QByteArray name;
    QByteArray content;
    qint64 generatedSize = -1; // >= 0: content is that many pattern bytes (see patternBytes)
    bool deflate = true;
};

inline QByteArray buildZip(const QList<ZipEntry> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    Q_ASSERT(archive);

    // libzip reads the contents at zip_close; they must live until then.
    QList<QByteArray> contents;
    for (const ZipEntry &entry : entries)
        contents << (entry.generatedSize >= 0 ? patternBytes(entry.generatedSize) : entry.content);
    // libzip takes names as C strings: a name holding NUL goes in with a stand-in byte of the
    // same length ("|"), put back in the finished bytes below.
    QList<QPair<QByteArray, QByteArray>> nulNames;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ZipEntry &entry = entries[i];
        QByteArray name = entry.name;
        if (name.contains('\0')) {
            name.replace('\0', '|');
            nulNames << qMakePair(name, entry.name);
        }
        zip_int64_t index;
        if (name.endsWith('/')) {
            index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t *source = zip_source_buffer(archive, contents[i].constData(), zip_uint64_t(contents[i].size()), 0);
            index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        }
        // Checked in every build: a fixture entry that libzip refused would vanish silently.
        if (index < 0)
            qFatal("buildZip: %s", zip_strerror(archive));
        zip_set_file_compression(archive, zip_uint64_t(index), entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
    }
    const int closed = zip_close(archive);
    Q_ASSERT(closed == 0);
    Q_UNUSED(closed);

    QByteArray bytes;
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    bytes.resize(qsizetype(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, bytes.data(), zip_uint64_t(bytes.size()));
    zip_source_close(buffer);
    zip_source_free(buffer);
    // The local header and the central directory both hold the name.
    for (const auto &[standIn, real] : nulNames)
        bytes.replace(standIn, real);
    return bytes;
}

} // namespace ruvo::test
