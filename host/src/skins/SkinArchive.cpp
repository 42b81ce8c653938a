/*
 * Opens a ZIP package held in memory with libzip and checks it against the package limits before
 * anything is written. open wraps the caller's bytes in a libzip source and refuses archives above
 * kMaxArchiveBytes or kMaxArchiveEntries. It also walks the central directory itself to keep each
 * entry's raw name, and requires the same count as libzip. manifestPrefix then finds where
 * skin.json sits, and extractTo writes the entries under that prefix into a staging folder,
 * reading each through a capped loop and counting the total. Entry index i addresses both libzip
 * and m_rawNames, which holds because open matched their sizes.
 */
#include "skins/SkinArchive.h"

#include "skins/SkinFiles.h"
#include "skins/SkinPaths.h"

#include <QtEndian>

#include <cstring>
#include <filesystem>
#include <optional>
#include <zip.h>

namespace ruvo::skins {

namespace {

QString errorText(zip_error_t *error) { return QString::fromUtf8(zip_error_strerror(error)); }

QString archiveError(zip_t *archive) { return QString::fromUtf8(zip_strerror(archive)); }

// Owns one open entry, so zip_fclose runs on every way out of an extractTo iteration, continue and
// failure returns included.
struct EntryFile {
    zip_file_t *file = nullptr;
    ~EntryFile()
    {
        if (file)
            zip_fclose(file);
    }
};

// Reads at most kMaxEntryBytes of the entry, whatever its header claims.
Result<QByteArray> readCapped(zip_file_t *file)
{
    QByteArray content;
    char buffer[64 * 1024];
    while (content.size() < kMaxEntryBytes) {
        // Each read asks for the smaller of the buffer and what is left under the cap: after 8 MiB
        // minus 10 bytes, only 10 more are requested, so the loop ends exactly at kMaxEntryBytes.
        const zip_uint64_t want = zip_uint64_t(qMin<qint64>(qint64(sizeof buffer), kMaxEntryBytes - content.size()));
        const zip_int64_t n = zip_fread(file, buffer, want);
        // A negative count is libzip's read failure, described by the entry's own error; zero is
        // the end of the entry.
        if (n < 0)
            return fail(QString::fromUtf8(zip_file_strerror(file)));
        if (n == 0)
            break;
        content.append(buffer, qsizetype(n));
    }
    return content;
}

// The names of the central directory's records, in their order, as raw bytes; nothing when
// the directory cannot be walked.
std::optional<QList<QByteArray>> centralDirectoryNames(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const quint64 size = quint64(bytes.size());
    // has(at, n) tells whether n bytes starting at at lie inside the buffer; written as n <= size
    // - at, so a huge offset read from the archive cannot overflow the sum.
    const auto has = [size](quint64 at, quint64 n) { return at <= size && n <= size - at; };
    const auto signature = [&](quint64 at, const char *sig) { return has(at, 4) && std::memcmp(data + at, sig, 4) == 0; };

    // The end record: 22 bytes and a comment of up to 65535, searched from the end.
    if (size < 22)
        return std::nullopt;
    std::optional<quint64> end;
    // Scans backwards one byte at a time from the last place the 22-byte end record can start, and
    // gives up past the longest comment: with size 100 it tries 78 down to 0; with 1 MiB it stops
    // after trying size - 22 - 65535.
    for (quint64 at = size - 22;; --at) {
        if (signature(at, "PK\x05\x06")) {
            end = at;
            break;
        }
        if (at == 0 || size - 22 - at >= 65535)
            break;
    }
    if (!end)
        return std::nullopt;
    // End-record fields: the total number of central directory records at offset 10 and the
    // directory's start offset at 16.
    quint64 count = qFromLittleEndian<quint16>(data + *end + 10);
    quint64 offset = qFromLittleEndian<quint32>(data + *end + 16);
    // An all-ones value in either field means the real value is kept in the ZIP64 end record.
    if (count == 0xffff || offset == 0xffffffff) {
        // ZIP64: the locator sits right before the end record.
        if (*end < 20 || !signature(*end - 20, "PK\x06\x07"))
            return std::nullopt;
        // The 20-byte locator holds the ZIP64 end record's offset at its byte 8; that 56-byte
        // record carries the 64-bit count at 32 and the directory offset at 48.
        const quint64 record = qFromLittleEndian<quint64>(data + *end - 20 + 8);
        if (!has(record, 56) || !signature(record, "PK\x06\x06"))
            return std::nullopt;
        count = qFromLittleEndian<quint64>(data + record + 32);
        offset = qFromLittleEndian<quint64>(data + record + 48);
    }
    // Checked before the walk, so a declared count cannot make the loop visit more than
    // kMaxArchiveEntries records.
    if (count > quint64(kMaxArchiveEntries))
        return std::nullopt;
    QList<QByteArray> names;
    quint64 at = offset;
    // Each 46-byte central header stores the name, extra and comment lengths at offsets 28, 30 and
    // 32, and the next header follows all three: a 5-byte name with no extra or comment moves at
    // by 51.
    for (quint64 i = 0; i < count; ++i) {
        if (!has(at, 46) || !signature(at, "PK\x01\x02"))
            return std::nullopt;
        const quint64 nameLength = qFromLittleEndian<quint16>(data + at + 28);
        const quint64 extraLength = qFromLittleEndian<quint16>(data + at + 30);
        const quint64 commentLength = qFromLittleEndian<quint16>(data + at + 32);
        if (!has(at + 46, nameLength))
            return std::nullopt;
        names << QByteArray(bytes.constData() + at + 46, qsizetype(nameLength));
        at += 46 + nameLength + extraLength + commentLength;
    }
    return names;
}

// A raw entry name for a message: separators as "/", a NUL written out.
QString shownName(const QByteArray &raw)
{
    return QString::fromUtf8(raw).replace(u'\\', u'/').replace(QChar(0), QStringLiteral("\\0"));
}

} // namespace

void SkinArchive::Closer::operator()(zip *archive) const
{
    // Read-only: discarding never writes anything back.
    zip_discard(archive);
}

// m_entries is read once here; every later loop runs over this count.
SkinArchive::SkinArchive(QByteArray bytes, zip *archive) : m_bytes(std::move(bytes)), m_archive(archive)
{
    m_entries = zip_get_num_entries(archive, 0);
}

Result<SkinArchive> SkinArchive::open(const QByteArray &bytes)
{
    if (bytes.size() > kMaxArchiveBytes)
        return fail(QStringLiteral("无法打开 zip 文件: %1").arg(files::tooLargeMessage(kMaxArchiveBytes)));
    zip_error_t error;
    zip_error_init(&error);
    // Flag 0 tells libzip not to free the buffer, which stays the caller's; the SkinArchive keeps
    // it alive through m_bytes, which shares the same data under Qt's implicit sharing.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        const QString text = errorText(&error);
        zip_error_fini(&error);
        return fail(QStringLiteral("无法打开 zip 文件: %1").arg(text));
    }
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        const QString text = errorText(&error);
        // When zip_open_from_source fails the source is still the caller's to free; once opening
        // succeeds the archive owns it.
        zip_source_free(source);
        zip_error_fini(&error);
        return fail(QStringLiteral("无法打开 zip 文件: %1").arg(text));
    }
    zip_error_fini(&error);
    // From here on, Closer discards the archive on any failure return.
    SkinArchive opened(bytes, archive);
    // A negative count is libzip's report that it could not count the entries.
    if (opened.m_entries < 0)
        return fail(QStringLiteral("无法打开 zip 文件: %1").arg(archiveError(archive)));
    if (opened.m_entries > kMaxArchiveEntries)
        return fail(QStringLiteral("zip 内文件数量过多（上限 128）"));
    // libzip has read the same directory; one it could read and we cannot is no archive we take.
    auto names = centralDirectoryNames(bytes);
    // Equal counts are what let extractTo index m_rawNames with libzip's entry index.
    if (!names || names->size() != opened.m_entries)
        return fail(QStringLiteral("无法打开 zip 文件: 中央目录无法读取"));
    opened.m_rawNames = std::move(*names);
    return opened;
}

Result<QString> SkinArchive::manifestPrefix() const
{
    // Entries are tried in archive order and the first match wins. "pack/skin.json" has one "/"
    // and gives "pack/" (14 characters less the 9 of "skin.json"). "a/b/skin.json" has two and is
    // passed over.
    for (qint64 i = 0; i < m_entries; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Without a valid name there is nothing to compare, so this counts as a failure to read
        // the archive.
        if (zip_stat_index(m_archive.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            return fail(QStringLiteral("读取 zip 条目失败: %1").arg(archiveError(m_archive.get())));
        const QString name = QString::fromUtf8(stat.name).replace(u'\\', u'/');
        if (name == u"skin.json")
            return QString();
        if (name.endsWith(u"/skin.json") && name.count(u'/') == 1)
            return name.left(name.size() - qsizetype(sizeof("skin.json") - 1));
    }
    return fail(QStringLiteral("zip 中未找到 skin.json"));
}

Result<void> SkinArchive::extractTo(const QString &staging, const QString &prefix) const
{
    // total adds the bytes actually read from each entry, not declared sizes, so the 25 MiB limit
    // holds whatever the headers say.
    qint64 total = 0;
    for (qint64 i = 0; i < m_entries; ++i) {
        EntryFile entry;
        // The entry is opened before its name is looked at, so EntryFile closes it however this
        // iteration ends.
        entry.file = zip_fopen_index(m_archive.get(), zip_uint64_t(i), 0);
        if (!entry.file)
            return fail(QStringLiteral("读取条目失败: %1").arg(archiveError(m_archive.get())));
        const char *rawName = zip_get_name(m_archive.get(), zip_uint64_t(i), 0);
        if (!rawName)
            return fail(QStringLiteral("读取条目失败: %1").arg(archiveError(m_archive.get())));
        QString name = QString::fromUtf8(rawName);
        if (name.endsWith(u'/') || name.endsWith(u'\\'))
            continue; // a folder entry; folders are made as their files need them

        name.replace(u'\\', u'/');
        QString rest = name;
        // Entries outside the manifest's folder are skipped, not refused; with prefix "pack/",
        // "pack/img/a.png" becomes "img/a.png".
        if (!prefix.isEmpty()) {
            if (!name.startsWith(prefix))
                continue;
            rest = name.mid(prefix.size());
        }
        // The NUL test uses the raw central directory name, since libzip's copy has already lost
        // it; only in that case does the message show the raw form.
        if (rest.isEmpty() || !isSafeRelativePath(rest) || m_rawNames.at(i).contains('\0'))
            return fail(QStringLiteral("压缩包内包含不安全路径: %1")
                            .arg(m_rawNames.at(i).contains('\0') ? shownName(m_rawNames.at(i)) : name));

        const QString relative = toPosixRelative(rest);
        const QString target = staging + u'/' + relative;
        // For "img/a.png" slash is 3, so staging/img is created first; a file at the top level
        // needs no folder.
        const qsizetype slash = relative.lastIndexOf(u'/');
        if (slash > 0) {
            std::error_code ec;
            std::filesystem::create_directories(files::nativePath(staging + u'/' + relative.left(slash)), ec);
            if (ec)
                return fail(QStringLiteral("创建子目录失败: %1").arg(QString::fromStdString(ec.message())));
        }

        const auto content = readCapped(entry.file);
        if (!content)
            return fail(QStringLiteral("解压文件 %1 失败: %2").arg(rest, content.error()));
        // A capped entry adds at most kMaxEntryBytes to the total.
        total += content->size();
        if (total > kMaxExtractedBytes)
            return fail(QStringLiteral("皮肤包解压后体积超过 25MB 限制"));
        // Each file is written in full before the next entry is opened, so a later failure leaves
        // the earlier files in staging.
        if (auto written = files::writeFile(target, *content); !written)
            return fail(QStringLiteral("写入文件失败: %1").arg(written.error()));
    }
    return {};
}

} // namespace ruvo::skins
