/*
 * Only http and https addresses with a host, or mailto addresses with a path, pass. Surrounding
 * spaces are trimmed and the scheme's case is ignored.
 */
#include "os/ExternalUrl.h"

namespace ruvo::os {

std::optional<QUrl> openableUrl(const QString &text)
{
    const QUrl url(text.trimmed());
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    if (scheme == QLatin1String("mailto") && !url.path().isEmpty())
        return url;
    return std::nullopt;
}

} // namespace ruvo::os
