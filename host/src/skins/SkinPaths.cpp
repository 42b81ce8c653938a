/*
 * Checks and converts the relative paths and ids that skin packages use, as pure string work with
 * no file access. Both "/" and "\" split a path, so a path written either way is judged the same.
 * A path is safe only when it has no root or drive and no "." or ".." component. File types come
 * from the extension of the last component, lowercased only in ASCII, and are then matched against
 * a fixed list of picture types.
 */
#include "skins/SkinPaths.h"

#include <QRegularExpression>

namespace ruvo::skins {

static bool isSeparator(QChar c) { return c == u'/' || c == u'\\'; }

static bool startsWithDrive(const QString &path)
{
    // Only an ASCII letter counts as a drive, so "C:skin" is refused while a non-ASCII letter
    // followed by ":" is not treated as a drive.
    return path.size() >= 2 && path[0].unicode() < 128 && path[0].isLetter() && path[1] == u':';
}

QStringList pathComponents(const QString &path)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // SkipEmptyParts turns "a//b\\c/" into ["a", "b", "c"], and a path made only of separators
    // into an empty list.
    return path.split(separators, Qt::SkipEmptyParts);
}

QString toPosixRelative(const QString &path) { return pathComponents(path).join(u'/'); }

bool isSafeRelativePath(const QString &path)
{
    // The limit counts UTF-8 bytes, not QChars: 100 characters that take 3 bytes each make 300
    // bytes and are refused.
    const qsizetype bytes = path.toUtf8().size();
    if (bytes < 1 || bytes > 200 || path.contains(QChar(0)))
        return false;
    // This is checked on the raw string because splitting drops a leading separator: "/a" would
    // split to ["a"] and pass.
    if (isSeparator(path[0]) || startsWithDrive(path))
        return false;
    const QStringList parts = pathComponents(path);
    if (parts.isEmpty())
        return false;
    for (const QString &part : parts) {
        if (part == u"." || part == u"..")
            return false;
    }
    return true;
}

bool isValidSkinId(const QString &id)
{
    if (id.isEmpty())
        return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool isReservedSkinId(const QString &id) { return id == u"shiba" || id == u"cat"; }

QString extensionOf(const QString &path)
{
    const QStringList parts = pathComponents(path);
    if (parts.isEmpty())
        return {};
    const QString &name = parts.last();
    // "pack.tar.gz" gives "gz" and "name." gives an empty extension; ".hidden" gives dot 0 and is
    // caught below.
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot marks a hidden name, not an extension.
    if (dot <= 0)
        return {};
    return name.mid(dot + 1);
}

static QString asciiLower(QString text)
{
    for (QChar &c : text) {
        // Only A to Z are folded, so the result never depends on the locale or on Unicode case
        // rules.
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

bool hasZipExtension(const QString &path) { return asciiLower(extensionOf(path)) == u"zip"; }

std::optional<QString> pictureDataType(const QString &path)
{
    const QString ext = asciiLower(extensionOf(path));
    if (ext == u"png")
        return QStringLiteral("image/png");
    if (ext == u"webp")
        return QStringLiteral("image/webp");
    if (ext == u"gif")
        return QStringLiteral("image/gif");
    if (ext == u"apng")
        return QStringLiteral("image/apng");
    if (ext == u"jpg" || ext == u"jpeg")
        return QStringLiteral("image/jpeg");
    return std::nullopt;
}

} // namespace ruvo::skins
