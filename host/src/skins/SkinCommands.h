#pragma once
// The bridge handlers of the skin store. `changed` announces "ruvo:skins-changed"; it runs
// after every successful import and every deletion that did not fail.
#include "bridge/CommandTable.h"
#include "skins/SkinPackage.h"

#include <functional>

namespace ruvo::skins {

using SkinsChanged = std::function<void()>;

bridge::Answer listCustomSkins(const bridge::Call &call);
bridge::Answer importSkinPath(const bridge::Call &call, const SkinsChanged &changed);
bridge::Answer importSkinZipBytes(const bridge::Call &call, const SkinsChanged &changed);
bridge::Answer deleteCustomSkin(const bridge::Call &call, const SkinsChanged &changed);

// A picture of an installed skin for the app scheme: `relative` is the part of its address
// after kPicturePath.
Result<CustomPicture> readCustomPicture(const QString &relative);

} // namespace ruvo::skins
