#pragma once
// Exported documents land in the user's Downloads folder, under their own file name only.
#include "common/Result.h"

#include <QByteArray>
#include <QString>

namespace ruvo::os {

// The XDG Downloads folder, or the current folder when the system names none.
QString exportFolder();

// The last path component of `filename` ("/" and "\" both separate, a leading drive such as
// "C:" is dropped), so a name can never lead out of the export folder.
QString exportFileName(const QString &filename);

// Standard Base64 with padding required; the error is the decoder's message.
Result<QByteArray> decodeBase64(const QString &text);

// Writes `bytes` to the export folder as `filename` (reduced as above), replacing an existing
// file only once the whole new content is on disk. Answers the full path; the error is
// "写入文件失败: ‹error›".
Result<QString> saveExport(const QString &folder, const QString &filename, const QByteArray &bytes);

} // namespace ruvo::os
