#pragma once
// A custom skin as the pages receive it: the manifest and where each pose picture is served.
#include "common/Result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace ruvo::skins {

// The app scheme serves the pictures of installed skins under this path, to the app's own
// pages only: "<kPicturePath><id>/<stamp>/<file>". The stamp changes whenever the skin is
// installed again, so a page never draws a picture of the skin it replaced.
inline constexpr auto kPictureOrigin = "ruvo://app";
inline constexpr auto kPicturePath = "/__skins/";

struct CustomSkinPackage {
    QString id;
    QJsonObject manifest; // "skin.json" as parsed
    // Picture file as written in the manifest -> its address on the app scheme. Pictures are
    // served by address rather than carried in the answer, which would cost every listing
    // the encoding of every picture of every skin.
    QJsonObject assets;
    // The address of the skin's folder, ending in "/": a file the manifest names elsewhere
    // (a sprite sheet) is at `assetBase` + its path with "/" separators.
    QString assetBase;

    // {id, manifest, assets, assetBase}
    QJsonObject toJson() const;
};

// Reads "skin.json" in `folder` and checks every picture its states name: a safe path, a
// picture type, a readable file. `addressBase` is the skin's served folder ("" while the
// package is not installed, when the addresses are meaningless and left empty). No file is
// reached through a symbolic link that leads out of `folder`.
Result<CustomSkinPackage> readSkinPackage(const QString &folder, const QString &addressBase = {});

// "<kPictureOrigin><kPicturePath><id>/<stamp>/" for the skin installed in `folder`.
QString assetBaseFor(const QString &id, const QString &folder);

// A picture's address below `base`: each path component percent-encoded, joined with "/".
QString pictureAddress(const QString &base, const QString &file);

struct CustomPicture {
    QString dataType;
    QByteArray bytes;
};

// The picture at "<id>/<stamp>/<file>" (the part of a picture address after kPicturePath) in
// the store folder `skinsFolder`. Only picture types, only inside the skin's own folder.
Result<CustomPicture> readPictureAt(const QString &skinsFolder, const QString &relative);

} // namespace ruvo::skins
