#include "app/AppScheme.h"

#include "skins/SkinCommands.h"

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
    // Secure (WebCrypto, isSecureContext) but not local: a local scheme may read file: URLs, and
    // one injected script would then read the user's files.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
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

const QByteArray &contentSecurityPolicy()
{
    // Scripts only from the app's own files (no inline script, no eval); nothing from the
    // network, which the pages reach through the host. Inline styles stay: Vue writes static
    // markup with style attributes, and a style cannot run code.
    static const QByteArray policy = "default-src 'self'; script-src 'self'; object-src 'none'; "
                                     "img-src 'self' data: blob:; media-src 'self' data: blob:; "
                                     "font-src 'self' data:; style-src 'self' 'unsafe-inline'; "
                                     "connect-src 'self' data: blob:; frame-src 'self' data: blob:";
    return policy;
}

// Sends a page with the policy as a response header, which covers the document from its first
// byte, unlike a meta element, and cannot be taken out by markup.
static void replyWithPolicy(QWebEngineUrlRequestJob *job, const QByteArray &mimeType, QIODevice *body)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    job->setAdditionalResponseHeaders({{"Content-Security-Policy", contentSecurityPolicy()}});
    job->reply(mimeType, body);
#else
    // Before 6.6 a scheme handler cannot add headers. The engine writes the charset parameter
    // into the header block as it is, so a line after it becomes a header of its own. The
    // charset itself is then unusable and the pages' <meta charset> decides; a test checks
    // that the policy is in force.
    job->reply(mimeType + ";charset=utf-8\nContent-Security-Policy: " + contentSecurityPolicy(), body);
#endif
}

static void replyBytes(QWebEngineUrlRequestJob *job, const QByteArray &mimeType, const QByteArray &bytes)
{
    auto *body = new QBuffer(job);
    body->setData(bytes);
    body->open(QIODevice::ReadOnly);
    job->reply(mimeType, body);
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
        replyBytes(job, "application/json", route.value()());
        return;
    }
    if (path.startsWith(QLatin1String(skins::kPicturePath))) {
        // Custom skin pictures, for the app's own pages only.
        if (!isAppOrigin(job->initiator())) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const auto picture = skins::readCustomPicture(path.mid(qsizetype(qstrlen(skins::kPicturePath))));
        if (!picture) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        replyBytes(job, picture->dataType.toLatin1(), picture->bytes);
        return;
    }
    auto *file = new QFile(":/pages" + path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const QByteArray mimeType = mimeTypeFor(path);
    if (mimeType == "text/html")
        replyWithPolicy(job, mimeType, file);
    else
        job->reply(mimeType, file);
}

} // namespace ruvo::app
