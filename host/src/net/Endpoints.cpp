/*
 * Checks a base address the user typed and derives the chat and model-list endpoint URLs from its
 * path. Each endpoint function parses through parseServiceUrl and returns its failure unchanged.
 * It then strips trailing slashes from the encoded path and appends a suffix chosen by how the
 * path ends. withPath keeps the scheme, host, port and query but clears the fragment.
 */
#include "net/Endpoints.h"

namespace ruvo::net {

Result<QUrl> parseServiceUrl(const QString &baseUrl, bool trim)
{
    const QString text = trim ? baseUrl.trimmed() : baseUrl;
    // The blank test always trims, so an all-whitespace address fails even with trim off.
    if (text.trimmed().isEmpty())
        return fail(QStringLiteral("尚未填写接口地址 (Base URL)"));
    // The first colon; colon > 0 needs at least one character before it.
    const qsizetype colon = text.indexOf(u':');
    const QString scheme = colon > 0 ? text.left(colon).toLower() : QString();
    const bool looksSchemed = colon > 0 && text.mid(colon + 1).startsWith(QStringLiteral("//"));
    if (scheme == u"http" || scheme == u"https") {
        if (!looksSchemed)
            return fail(QStringLiteral("接口地址格式不正确，应以 http:// 或 https:// 开头"));
    } else if (looksSchemed || scheme == u"file" || scheme == u"data" || scheme == u"qrc" || scheme == u"about"
               || scheme == u"javascript" || scheme == u"ftp" || scheme == u"blob") {
        return fail(QStringLiteral("接口地址只支持 http:// 或 https://"));
    } else {
        return fail(QStringLiteral("接口地址缺少 http:// 或 https:// 前缀"));
    }
    // StrictMode rejects malformed input instead of correcting it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return fail(QStringLiteral("接口地址格式不正确，请检查主机名与端口"));
    return url;
}

static QString pathWithoutTrailingSlashes(const QUrl &url)
{
    QString path = url.path(QUrl::FullyEncoded);
    // Removes every trailing slash: "/v1//" becomes "/v1".
    while (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

static QUrl withPath(QUrl url, const QString &path)
{
    url.setPath(path, QUrl::StrictMode);
    url.setFragment(QString());
    return url;
}

Result<QUrl> chatEndpoint(const QString &baseUrl)
{
    auto url = parseServiceUrl(baseUrl);
    if (!url)
        return url;
    const QString path = pathWithoutTrailingSlashes(*url);
    if (path.endsWith(QStringLiteral("/chat/completions")))
        return withPath(*url, path);
    if (path.endsWith(QStringLiteral("/v1")))
        return withPath(*url, path + QStringLiteral("/chat/completions"));
    return withPath(*url, path + QStringLiteral("/v1/chat/completions"));
}

Result<QUrl> chatFallbackEndpoint(const QString &baseUrl)
{
    auto url = parseServiceUrl(baseUrl);
    if (!url)
        return url;
    return withPath(*url, pathWithoutTrailingSlashes(*url) + QStringLiteral("/chat/completions"));
}

Result<QUrl> legacyChatEndpoint(const QString &baseUrl)
{
    // No trimming here, unlike the other endpoints.
    auto url = parseServiceUrl(baseUrl, false);
    if (!url)
        return url;
    return withPath(*url, pathWithoutTrailingSlashes(*url) + QStringLiteral("/chat/completions"));
}

Result<QUrl> modelsEndpoint(const QString &baseUrl)
{
    auto url = parseServiceUrl(baseUrl);
    if (!url)
        return url;
    QString path = pathWithoutTrailingSlashes(*url);
    const QString chat = QStringLiteral("/chat/completions");
    if (path.endsWith(chat))
        return withPath(*url, path.chopped(chat.size()) + QStringLiteral("/models"));
    if (path.endsWith(QStringLiteral("/v1")))
        return withPath(*url, path + QStringLiteral("/models"));
    return withPath(*url, path + QStringLiteral("/v1/models"));
}

Result<QUrl> modelsFallbackEndpoint(const QString &baseUrl)
{
    auto url = parseServiceUrl(baseUrl);
    if (!url)
        return url;
    return withPath(*url, pathWithoutTrailingSlashes(*url) + QStringLiteral("/models"));
}

// Drops user name and password, so a credential in the address is not shown.
QString displayUrl(const QUrl &url) { return url.toString(QUrl::RemoveUserInfo); }

} // namespace ruvo::net
