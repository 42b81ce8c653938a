#pragma once
// The pages are served from the binary under ruvo://app/, a secure origin of their own.
#include <QByteArray>
#include <QHash>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <functional>

namespace ruvo::app {

inline constexpr auto kScheme = "ruvo";
inline constexpr auto kHost = "app";

// Must run before the application object exists.
void registerAppScheme();

QUrl pageUrl(const QString &page);
// The Content-Security-Policy every page is served with.
const QByteArray &contentSecurityPolicy();
bool isAppOrigin(const QUrl &url);

// Data the host hands to its own pages by address rather than through a command, where a
// large body would cost too much in the channel's double JSON encoding. Path → JSON body.
using DynamicRoutes = QHash<QString, std::function<QByteArray()>>;

class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    AppSchemeHandler(DynamicRoutes routes, QObject *parent) : QWebEngineUrlSchemeHandler(parent), m_routes(std::move(routes)) {}
    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    DynamicRoutes m_routes;
};

} // namespace ruvo::app
