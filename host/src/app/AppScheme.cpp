#include "app/AppScheme.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace ruvo::app {

void registerAppScheme()
{
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme
                    | QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl pageUrl(const QString &page)
{
    QUrl url;
    url.setScheme(kScheme);
    url.setHost(kHost);
    url.setPath("/" + page);
    return url;
}

bool isAppOrigin(const QUrl &url) { return url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(kHost); }

static QByteArray mimeTypeFor(const QString &path)
{
    // The few types Vite emits, fixed so that module scripts never depend on the system's MIME data.
    static const QHash<QString, QByteArray> known{
        {"html", "text/html"}, {"js", "text/javascript"}, {"mjs", "text/javascript"},
        {"css", "text/css"}, {"json", "application/json"}, {"svg", "image/svg+xml"},
        {"png", "image/png"}, {"webp", "image/webp"}, {"gif", "image/gif"}, {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"}, {"wav", "audio/wav"}, {"mp3", "audio/mpeg"}, {"woff2", "font/woff2"},
        {"ico", "image/x-icon"}, {"txt", "text/plain"}, {"wasm", "application/wasm"},
    };
    const QString ext = path.section('.', -1).toLower();
    if (auto it = known.constFind(ext); it != known.constEnd())
        return it.value();
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toUtf8();
}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (url.host() != QLatin1String(kHost) || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    QString path = QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8());
    if (path.isEmpty() || path == "/")
        path = "/index.html";
    // Resource paths cannot climb out of the prefix, but keep "..": nothing legitimate has it.
    if (path.contains(QLatin1String("/../"))) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (auto route = m_routes.constFind(path); route != m_routes.constEnd()) {
        // Only the app's own pages may read these.
        if (!isAppOrigin(job->initiator())) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        auto *body = new QBuffer(job);
        body->setData(route.value()());
        body->open(QIODevice::ReadOnly);
        job->reply("application/json", body);
        return;
    }
    auto *file = new QFile(":/pages" + path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    job->reply(mimeTypeFor(path), file);
}

} // namespace ruvo::app
