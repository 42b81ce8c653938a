#pragma once
// Texts of the network commands: reason phrases, excerpts, masking and the key check. Pure.
#include <QString>
#include <optional>

namespace ruvo::net {

// "404 Not Found" from our own table (HTTP/2 carries no phrase); "599 <unknown status code>".
QString statusText(int status);

// The first `count` characters of `text`, counting code points, never splitting a pair.
QString excerpt(const QString &text, int count);

// Hides secrets in a text meant for display: every occurrence of the key (as given and
// trimmed) and the user-info part of every web address.
QString maskSecrets(const QString &text, const QString &apiKey);
QString maskUserInfo(const QString &text);

// Why a key cannot go into a header (line breaks, NUL, other control characters or
// non-ASCII), or nothing when it can. Blanks and tabs are kept as they are.
std::optional<QString> keyProblem(const QString &apiKey);

} // namespace ruvo::net
