/*
 * Builds and inspects the XDG autostart file: where it lives, the entry text that launches the
 * program with --silent, and whether the user has hidden it. execArgument quotes the program path
 * in two passes, and autostartEntry places the result into the Exec line of a fixed template.
 * isHiddenEntry reads keys only inside the [Desktop Entry] group.
 */
#include "platform/linux/DesktopEntry.h"

#include <QDir>
#include <QStringList>

namespace ruvo::platform::xdg {

QString autostartEntryPath(const QString &xdgConfigHome, const QString &home)
{
    QString config;
    // A relative XDG_CONFIG_HOME is treated like an empty one and falls through to HOME. With both
    // empty, the caller gets an empty path.
    if (!xdgConfigHome.isEmpty() && QDir::isAbsolutePath(xdgConfigHome))
        config = xdgConfigHome;
    else if (!home.isEmpty())
        config = QDir(home).filePath(QStringLiteral(".config"));
    else
        return {};
    return QDir(config).filePath(QStringLiteral("autostart/com.ruvo.pet.desktop"));
}

QString execArgument(const QString &argument)
{
    // First the Exec quoting: inside double quotes, ", `, $ and \ take a backslash, and a
    // literal % is doubled so it is not read as a field code.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // Then the escapes of a string value, which readers undo before they unquote.
    QString value;
    // The second pass runs over the already quoted text, so the backslashes added by the first
    // pass are doubled as well. For example, /opt/a"b becomes "/opt/a\"b" and then "/opt/a\\"b" in
    // the file, and a reader undoes the second pass first.
    for (const QChar c : std::as_const(quoted)) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        default: value += c;
        }
    }
    return value;
}

QString autostartEntry(const QString &programPath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=砚川工伴\n"
                          "Exec=%1 --silent\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(programPath));
}

bool isHiddenEntry(const QString &entryText)
{
    bool inMainGroup = false;
    for (const QString &raw : entryText.split('\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith('[')) {
            // Any header switches the state, so keys under another group are ignored until
            // [Desktop Entry] appears again.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        // The first Hidden key in the main group decides. Only the exact value "true" counts, so
        // "True" or "1" reads as not hidden. eq > 0 rules out lines that begin with '='.
        if (eq > 0 && line.left(eq).trimmed() == QLatin1String("Hidden"))
            return line.mid(eq + 1).trimmed() == QLatin1String("true");
    }
    // Reached with no Hidden key, or with one only outside the main group.
    return false;
}

} // namespace ruvo::platform::xdg
