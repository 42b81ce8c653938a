#pragma once
// Which addresses the pages may hand to the desktop's default handler.
#include <QString>
#include <QUrl>
#include <optional>

namespace ruvo::os {

// Web and mail addresses only: the default handler of a file: address or a .desktop file
// would start programs.
std::optional<QUrl> openableUrl(const QString &text);

} // namespace ruvo::os
