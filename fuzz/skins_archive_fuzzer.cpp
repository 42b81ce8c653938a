// Feeds arbitrary bytes to the skin archive import. Besides the sanitizers' reports, it stops
// on any file that appears in its sandbox outside the store, on a staging folder that
// outlives an import, on any symbolic link in the store, and on a failed import that left
// something installed.
#include "skins/SkinStore.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

QString g_sandbox; // everything the import could reach by climbing out of the staging folder
QString g_dataDir; // twelve folders down, so that a climb of up to twelve levels stays in the sandbox

[[noreturn]] void stop(const char *what, const QString &path)
{
    std::fprintf(stderr, "skins fuzzer: %s: %s\n", what, qPrintable(path));
    std::abort();
}

void checkSandbox(const ruvo::skins::SkinStore &store, const QString &installedId)
{
    const QString skins = store.folder();
    QDirIterator it(g_sandbox, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            stop("symbolic link", path);
        // The folders leading to the store and the store itself are expected.
        if (skins.startsWith(path + u'/') || path == skins)
            continue;
        if (installedId.isEmpty())
            stop("left behind by a failed import", path);
        const QString installed = skins + u'/' + installedId;
        if (path != installed && !path.startsWith(installed + u'/'))
            stop("outside the installed skin", path);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/ruvo-skins-fuzz-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        stop("cannot make the sandbox", QString());
    g_sandbox = QFile::decodeName(pattern);
    QString deep = g_sandbox;
    for (int level = 1; level <= 12; ++level)
        deep += QStringLiteral("/l%1").arg(level);
    g_dataDir = deep + QStringLiteral("/data");
    QDir().mkpath(g_dataDir);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_sandbox.toStdString(), ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ruvo::skins::SkinStore store(g_dataDir, ::getpid());
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto result = store.importZip(bytes);
    if (QFileInfo::exists(store.stagingFolder()))
        stop("staging folder outlived the import", store.stagingFolder());
    checkSandbox(store, result ? result->id : QString());
    if (result) {
        std::error_code ec;
        std::filesystem::remove_all((store.folder() + u'/' + result->id).toStdString(), ec);
    }
    return 0;
}
