/*
 * Picks the data folder from an Environment snapshot. A non-blank RUVO_DATA_DIR wins. Next comes a
 * development checkout found by climbing from the program folder, then a portable install beside
 * the program. Otherwise the folder is XDG_DATA_HOME, or HOME/.local/share, plus the app id. Only
 * resolveAndCreate and ensureDataDir create anything on disk.
 */
#include "datadir/DataDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <filesystem>

namespace ruvo::datadir {

Environment currentEnvironment()
{
    Environment env;
    // An unset variable stays nullopt; one that is set but blank is later passed over in the same
    // way.
    if (qEnvironmentVariableIsSet("RUVO_DATA_DIR"))
        env.dataDirVariable = qEnvironmentVariable("RUVO_DATA_DIR");
    env.programDir = QCoreApplication::applicationDirPath();
    env.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    env.home = qEnvironmentVariable("HOME");
    return env;
}

static bool isRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

static std::optional<QString> developmentCheckout(const QString &programDir)
{
    if (programDir.isEmpty())
        return std::nullopt;
    QDir dir(QDir::cleanPath(QDir(programDir).absolutePath()));
    while (true) {
        if (isRegularFile(dir.filePath("package.json")) && isRegularFile(dir.filePath("host/CMakeLists.txt")))
            return dir.filePath("data");
        if (!dir.cdUp())
            return std::nullopt;
    }
}

std::optional<QString> resolveOverride(const Environment &env)
{
    if (env.dataDirVariable) {
        const QString trimmed = env.dataDirVariable->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    if (auto checkout = developmentCheckout(env.programDir))
        return checkout;
    if (!env.programDir.isEmpty()) {
        const QDir programDir(env.programDir);
        // An existing data folder or a portable.flag file beside the program marks a portable
        // install. In the flag case the returned data path may not exist yet.
        if (QFileInfo(programDir.filePath("data")).isDir() || isRegularFile(programDir.filePath("portable.flag")))
            return programDir.filePath("data");
    }
    return std::nullopt;
}

Result<QString> resolve(const Environment &env)
{
    if (auto path = resolveOverride(env))
        return *path;
    QString base = env.xdgDataHome.trimmed();
    // A relative XDG_DATA_HOME is invalid by the base-directory rules and must be ignored.
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        if (env.home.isEmpty())
            return fail(QStringLiteral("获取应用数据目录失败: 未设置 HOME，无法确定用户数据目录"));
        // For example, HOME=/home/a with XDG_DATA_HOME unset or relative gives
        // /home/a/.local/share/com.ruvo.pet.
        base = QDir(env.home).filePath(".local/share");
    }
    return QDir(base).filePath(kAppId);
}

Result<QString> resolveAndCreate(const Environment &env)
{
    auto path = resolve(env);
    if (!path)
        return path;
    std::error_code ec;
    // create_directories treats a folder that already exists as success, so repeated calls
    // succeed.
    std::filesystem::create_directories(std::filesystem::path(path->toStdString()), ec);
    if (ec)
        return fail(QStringLiteral("创建数据目录失败: %1").arg(QString::fromStdString(ec.message())));
    return path;
}

Result<QString> ensureDataDir() { return resolveAndCreate(currentEnvironment()); }

} // namespace ruvo::datadir
