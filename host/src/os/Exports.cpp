/*
 * Turns page-supplied names and Base64 text into files in the export folder. The name is cut to
 * its last component, the data is checked, and the bytes are written through QSaveFile.
 */
#include "os/Exports.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace ruvo::os {

QString exportFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QDir::currentPath() : downloads;
}

QString exportFileName(const QString &filename)
{
    QString name = filename;
    // Either separator counts: for "a/b\c.txt" the cut falls at the backslash, giving "c.txt".
    // lastIndexOf answers -1 when a separator is absent, so a bare name stays whole.
    const qsizetype cut = std::max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    if (cut >= 0)
        name = name.mid(cut + 1);
    // A leading ASCII drive is removed after the cut, so "C:report.pdf" becomes "report.pdf".
    if (name.size() >= 2 && name.at(1) == ':' && name.at(0).isLetter() && name.at(0).unicode() < 128)
        name = name.mid(2);
    return name;
}

Result<QByteArray> decodeBase64(const QString &text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                              || c == '+' || c == '/';
        if (alphabet)
            continue;
        // '=' is allowed only in the last two places, and in the second-to-last only when the last
        // is '=' too. "QQ==" passes; "QQ=A" fails at character 3, counting from 1.
        if (c == '=' && i >= size - 2 && (i == size - 1 || text.at(size - 1) == '='))
            continue;
        return fail(QStringLiteral("第 %1 个字符 '%2' 不是 Base64 字符").arg(i + 1).arg(c));
    }
    if (size % 4 != 0)
        return fail(QStringLiteral("长度 %1 不是 4 的倍数（缺少填充）").arg(size));
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return fail(QStringLiteral("填充无效"));
    return decoded.decoded;
}

Result<QString> saveExport(const QString &folder, const QString &filename, const QByteArray &bytes)
{
    const QString name = exportFileName(filename);
    // Names that reduce to nothing, or to a folder reference, are refused before any folder is
    // made.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return fail(QStringLiteral("写入文件失败: 文件名无效 [%1]").arg(filename));
    QDir().mkpath(folder); // a failure shows up as the write's error
    const QString target = QFileInfo(QDir(folder).filePath(name)).absoluteFilePath();
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("写入文件失败: %1").arg(file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(QStringLiteral("写入文件失败: %1").arg(file.errorString()));
    return target;
}

} // namespace ruvo::os
