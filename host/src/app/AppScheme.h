#pragma once
// The pages are served from the binary under ruvo://app/, a secure origin of their own.
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace ruvo::app {

inline constexpr auto kScheme = "ruvo";
inline constexpr auto kHost = "app";

// Must run before the application object exists.
void registerAppScheme();

QUrl pageUrl(const QString &page);
bool isAppOrigin(const QUrl &url);

class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override;
};

} // namespace ruvo::app
