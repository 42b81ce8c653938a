#pragma once
// Where the gateway sends its requests, worked out from the user's base address. Pure.
//
// The rules look at the path only, so a query (some proxies want "?api-version=…") stays at
// the end of the address, and a fragment is dropped.
#include "common/Result.h"

#include <QUrl>

namespace ruvo::net {

// Checks an address the user typed: not blank, with a scheme, http or https only (Qt's manager
// would also read file:, qrc: and data:), with a host. `trim` is false for the older command.
Result<QUrl> parseServiceUrl(const QString &baseUrl, bool trim = true);

// ‹base›/chat/completions, ‹base›/v1 + /chat/completions, or ‹base› + /v1/chat/completions.
Result<QUrl> chatEndpoint(const QString &baseUrl);
// The 404 retry: the base address plus "/chat/completions".
Result<QUrl> chatFallbackEndpoint(const QString &baseUrl);
// The older command: trailing "/" removed (no trim) plus "/chat/completions".
Result<QUrl> legacyChatEndpoint(const QString &baseUrl);
// ‹…›/chat/completions → ‹…›/models; ‹…›/v1 → ‹…›/v1/models; else ‹…›/v1/models.
Result<QUrl> modelsEndpoint(const QString &baseUrl);
// The 404 retry of the model list: the base address plus "/models".
Result<QUrl> modelsFallbackEndpoint(const QString &baseUrl);

// An address as it appears in texts: without user-info.
QString displayUrl(const QUrl &url);

} // namespace ruvo::net
