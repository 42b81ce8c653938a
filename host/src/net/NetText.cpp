#include "net/NetText.h"

#include <QHash>
#include <QRegularExpression>

namespace ruvo::net {

QString statusText(int status)
{
    static const QHash<int, QString> phrases{
        {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
        {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non Authoritative Information"},
        {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
        {208, "Already Reported"}, {226, "IM Used"},
        {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
        {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
        {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
        {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
        {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"},
        {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"}, {418, "I'm a teapot"}, {421, "Misdirected Request"},
        {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"}, {425, "Too Early"},
        {426, "Upgrade Required"}, {428, "Precondition Required"}, {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
        {510, "Not Extended"}, {511, "Network Authentication Required"},
    };
    const auto it = phrases.constFind(status);
    return QString::number(status) + u' ' + (it == phrases.constEnd() ? QStringLiteral("<unknown status code>") : *it);
}

QString excerpt(const QString &text, int count)
{
    qsizetype i = 0;
    for (int n = 0; n < count && i < text.size(); ++n)
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
    return text.left(i);
}

QString maskUserInfo(const QString &text)
{
    // scheme://user:password@host → scheme://***@host
    static const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/?#@\\s]*@"));
    QString out = text;
    out.replace(userInfo, QStringLiteral("\\1***@"));
    return out;
}

static QString maskedKey(const QString &key)
{
    // Long enough keys keep a hint of which key it was; short ones show nothing.
    if (key.size() >= 16)
        return key.left(3) + QStringLiteral("***") + key.right(4);
    return QStringLiteral("***");
}

QString maskSecrets(const QString &text, const QString &apiKey)
{
    QString out = maskUserInfo(text);
    for (const QString &form : {apiKey, apiKey.trimmed()}) {
        if (!form.isEmpty())
            out.replace(form, maskedKey(form.trimmed()));
    }
    return out;
}

std::optional<QString> keyProblem(const QString &apiKey)
{
    for (const QChar c : apiKey) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t')
            continue;
        if (u == u'\r' || u == u'\n')
            return QStringLiteral("API Key 中含有换行，请重新粘贴");
        if (u < 0x20 || u == 0x7f)
            return QStringLiteral("API Key 中含有控制字符，请重新粘贴");
        if (u > 0x7e)
            return QStringLiteral("API Key 中含有非 ASCII 字符（如全角或中文字符），请检查后重新填写");
    }
    return std::nullopt;
}

} // namespace ruvo::net
