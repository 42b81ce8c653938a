/*
 * Turns autostart on by writing a desktop entry for the running program at a fixed path, and off
 * by deleting that file. setEnabled writes through QSaveFile, so the entry is either replaced
 * whole or left as it was. isEnabled counts a readable entry as on unless its text marks it
 * hidden. The path is built from XDG_CONFIG_HOME and HOME when the object is created.
 */
#include "platform/linux/XdgAutostart.h"

#include "platform/linux/DesktopEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ruvo::platform {

XdgAutostart::XdgAutostart(QString entryPath, std::function<QString()> programPath)
    : m_entryPath(std::move(entryPath)), m_programPath(std::move(programPath))
{
}

Result<bool> XdgAutostart::setEnabled(bool enabled)
{
    // Turning autostart off returns false when the path is empty or the removal fails, which
    // includes a file that was already absent.
    if (!enabled)
        return !m_entryPath.isEmpty() && QFile::remove(m_entryPath);

    // The program path is checked first: an unknown program is an error message, while an empty
    // entry path only gives false.
    const QString program = m_programPath();
    if (program.isEmpty())
        return fail(QStringLiteral("无法确定程序所在的路径"));
    if (m_entryPath.isEmpty())
        return false;
    // The autostart folder may not exist yet, so its parent path is created first.
    QDir().mkpath(QFileInfo(m_entryPath).absolutePath());
    QSaveFile file(m_entryPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(xdg::autostartEntry(program).toUtf8());
    // commit moves the finished file into place and returns false if writing failed.
    return file.commit();
}

bool XdgAutostart::isEnabled() const
{
    QFile file(m_entryPath);
    if (m_entryPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    return !xdg::isHiddenEntry(QString::fromUtf8(file.readAll()));
}

std::unique_ptr<Autostart> createAutostart()
{
    const QString path = xdg::autostartEntryPath(qEnvironmentVariable("XDG_CONFIG_HOME"), qEnvironmentVariable("HOME"));
    // The lambda delays the program path lookup until autostart is turned on.
    return std::make_unique<XdgAutostart>(path, [] { return QCoreApplication::applicationFilePath(); });
}

} // namespace ruvo::platform
