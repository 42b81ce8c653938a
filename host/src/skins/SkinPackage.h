#pragma once
// A custom skin as the pages receive it: the manifest and every pose picture inline.
#include "common/Result.h"

#include <QJsonObject>
#include <QString>

namespace ruvo::skins {

struct CustomSkinPackage {
    QString id;
    QJsonObject manifest; // "skin.json" as parsed
    QJsonObject assets;   // picture file as written in the manifest -> data address

    QJsonObject toJson() const;
};

// Reads "skin.json" in `folder` and every picture its states name. No file is read through
// a symbolic link that leads out of `folder`.
Result<CustomSkinPackage> readSkinPackage(const QString &folder);

// "data:<type>;base64,<bytes>"
QString dataAddress(const QString &dataType, const QByteArray &bytes);

} // namespace ruvo::skins
