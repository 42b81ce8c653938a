#pragma once
// The naming rules of skin packages: which relative paths may be used inside a skin folder,
// which ids are valid, and which picture types the pages can draw.
#include <QString>
#include <QStringList>
#include <optional>

namespace ruvo::skins {

// Plain name components only, 1 to 200 UTF-8 bytes, no NUL, no root or drive, no "." or
// "..". Both "/" and "\" separate components, as archives made on Windows use either.
bool isSafeRelativePath(const QString &path);

// The non-empty components of `path`, split at "/" and "\".
QStringList pathComponents(const QString &path);

// `path` with every separator written as "/", empty components dropped.
QString toPosixRelative(const QString &path);

// A manifest id: non-empty, ASCII letters, digits, "-" and "_" only.
bool isValidSkinId(const QString &id);

// Built-in skins whose ids an import may not take.
bool isReservedSkinId(const QString &id);

// The extension of the last component, without the dot; empty when there is none.
QString extensionOf(const QString &path);

// Whether the extension is "zip", in any ASCII case.
bool hasZipExtension(const QString &path);

// The data type of a picture file by its extension (ASCII case ignored), or nothing when
// the pages cannot draw it.
std::optional<QString> pictureDataType(const QString &path);

} // namespace ruvo::skins
