#include "skins/SkinArchive.h"

#include "skins/SkinFiles.h"
#include "skins/SkinPaths.h"

#include <filesystem>
#include <zip.h>

namespace ruvo::skins {

namespace {

QString errorText(zip_error_t *error) { return QString::fromUtf8(zip_error_strerror(error)); }

QString archiveError(zip_t *archive) { return QString::fromUtf8(zip_strerror(archive)); }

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
        const zip_uint64_t want = zip_uint64_t(qMin<qint64>(qint64(sizeof buffer), kMaxEntryBytes - content.size()));
        const zip_int64_t n = zip_fread(file, buffer, want);
        if (n < 0)
            return fail(QString::fromUtf8(zip_file_strerror(file)));
        if (n == 0)
            break;
        content.append(buffer, qsizetype(n));
    }
    return content;
}

} // namespace

void SkinArchive::Closer::operator()(zip *archive) const
{
    // Read-only: discarding never writes anything back.
    zip_discard(archive);
}

SkinArchive::SkinArchive(QByteArray bytes, zip *archive) : m_bytes(std::move(bytes)), m_archive(archive)
{
    m_entries = zip_get_num_entries(archive, 0);
}

Result<SkinArchive> SkinArchive::open(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        const QString text = errorText(&error);
        zip_error_fini(&error);
        return fail(QStringLiteral("无法打开 zip 文件: %1").arg(text));
    }
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        const QString text = errorText(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        return fail(QStringLiteral("无法打开 zip 文件: %1").arg(text));
    }
    zip_error_fini(&error);
    SkinArchive opened(bytes, archive);
    if (opened.m_entries < 0)
        return fail(QStringLiteral("无法打开 zip 文件: %1").arg(archiveError(archive)));
    if (opened.m_entries > kMaxArchiveEntries)
        return fail(QStringLiteral("zip 内文件数量过多（上限 128）"));
    return opened;
}

Result<QString> SkinArchive::manifestPrefix() const
{
    for (qint64 i = 0; i < m_entries; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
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
    qint64 total = 0;
    for (qint64 i = 0; i < m_entries; ++i) {
        EntryFile entry;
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
        if (!prefix.isEmpty()) {
            if (!name.startsWith(prefix))
                continue;
            rest = name.mid(prefix.size());
        }
        if (rest.isEmpty() || !isSafeRelativePath(rest))
            return fail(QStringLiteral("压缩包内包含不安全路径: %1").arg(name));

        const QString relative = toPosixRelative(rest);
        const QString target = staging + u'/' + relative;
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
        total += content->size();
        if (total > kMaxExtractedBytes)
            return fail(QStringLiteral("皮肤包解压后体积超过 25MB 限制"));
        if (auto written = files::writeFile(target, *content); !written)
            return fail(QStringLiteral("写入文件失败: %1").arg(written.error()));
    }
    return {};
}

} // namespace ruvo::skins
