/*
 * Runs one HTTP request per Exchange on a QNetworkAccessManager that Network sets up for manual
 * redirects, no HSTS, no automatic reply deletion and its own proxy rules. Network::send builds
 * each request with its headers, with no cookies and no cache, with the extra CAs and an optional
 * hook, then issues it. An Exchange follows redirects itself, runs connect, read and total timers,
 * and passes the body on in bounded slices through bodyPiece. Every path ends in finish(), which
 * emits finished() with or without m_failure set.
 */
#include "net/HttpClient.h"

#include "net/NetText.h"

#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>

namespace ruvo::net {

namespace {

// 12000 gives "12", 1500 gives "1.5".
QString seconds(int ms) { return QString::number(ms / 1000.0); }

constexpr qint64 ReadSlice = 32 * 1024;

// Only these statuses are followed, and only with a Location header.
bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Errors Qt raises for an HTTP status it did receive in full: the body is the answer.
bool isStatusError(QNetworkReply::NetworkError error)
{
    // Qt numbers its content errors from 201 and its server errors from 401, both raised from HTTP
    // statuses it received.
    const int code = int(error);
    return (code >= 201 && code < 300) || (code >= 401 && code < 500) || error == QNetworkReply::ProtocolInvalidOperationError;
}

// Process-wide: a hook set here applies to every Network's requests.
RequestHook g_requestHook = nullptr;

} // namespace

void setRequestHook(RequestHook hook) { g_requestHook = hook; }

bool redirectAllowed(const QUrl &from, const QUrl &to)
{
    const QString fromScheme = from.scheme().toLower();
    const QString toScheme = to.scheme().toLower();
    if (toScheme != u"http" && toScheme != u"https")
        return false;
    if (fromScheme == u"https" && toScheme == u"http")
        return false;
    if (from.host().compare(to.host(), Qt::CaseInsensitive) != 0)
        return false;
    const int fromPort = from.port(fromScheme == u"https" ? 443 : 80);
    const int toPort = to.port(toScheme == u"https" ? 443 : 80);
    if (fromPort == toPort)
        return true;
    return fromScheme == u"http" && toScheme == u"https" && fromPort == 80 && toPort == 443;
}

Network::Network(ProxyRules rules, QObject *parent) : QObject(parent)
{
    // The manager takes ownership of the proxy factory.
    m_manager.setProxyFactory(new ProxyFactory(std::move(rules)));
    // Manual, so 3xx replies reach onMetaData and our own checks.
    m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_manager.setStrictTransportSecurityEnabled(false);
    // Replies are deleted by dropReply instead.
    m_manager.setAutoDeleteReplies(false);
}

void Network::addCaCertificates(const QList<QSslCertificate> &certificates) { m_extraCas += certificates; }

std::unique_ptr<Exchange> Network::start(Request request)
{
    std::unique_ptr<Exchange> exchange(new Exchange(*this, std::move(request)));
    // Replies report through the event loop, so the caller can still connect to the exchange after
    // start returns.
    exchange->begin();
    return exchange;
}

QNetworkReply *Network::send(const Request &request, const QUrl &url, const QByteArray &method, const QByteArray &body)
{
    QNetworkRequest req(url);
    for (const auto &[name, value] : request.headers)
        req.setRawHeader(name, value);
    if (!req.hasRawHeader("User-Agent")) // a feature may have to look like a browser
        req.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("RuvoPet/" RUVO_VERSION));
    // Uncompressed unless the feature decodes itself, so that the bytes we count are the bytes
    // the server announced.
    req.setRawHeader("Accept-Encoding", request.acceptEncoding);
    // Set per request as well.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Nothing is kept between calls: no cookies in, none out.
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Always from the network, and never stored in the cache.
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setTransferTimeout(0); // our own timers decide
    // Extra CAs are added on top of the default configuration, for https only.
    if (!m_extraCas.isEmpty() && url.scheme() == u"https") {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraCas);
        req.setSslConfiguration(tls);
    }
    if (g_requestHook)
        g_requestHook(req);
    // Any other verb, for example "PUT", goes out as a custom request.
    if (method == "GET")
        return m_manager.get(req);
    if (method == "POST")
        return m_manager.post(req, body);
    return m_manager.sendCustomRequest(req, method, body);
}

Exchange::Exchange(Network &network, Request request)
    : m_network(network), m_request(std::move(request)), m_url(m_request.url), m_method(m_request.method),
      m_body(m_request.body)
{
    // All three are single-shot and are restarted as progress is made.
    for (QTimer *timer : {&m_connectTimer, &m_readTimer, &m_totalTimer}) {
        timer->setSingleShot(true);
        // A coarse timer may fire 5% early: a 12 s limit at 11.4 s.
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        // true marks the failure as a timeout.
        fail(StopReason::ConnectTimeout,
             QStringLiteral("连接超时（%1 秒内未能连上服务）").arg(seconds(m_request.limits.connectMs)), true);
    });
    connect(&m_readTimer, &QTimer::timeout, this, [this] {
        const QString s = seconds(m_request.limits.readMs);
        fail(StopReason::ReadTimeout,
             hasResponse() ? QStringLiteral("%1 秒内未收到任何数据").arg(s)
                               : QStringLiteral("等待响应超时（%1 秒无应答）").arg(s),
             true);
    });
    connect(&m_totalTimer, &QTimer::timeout, this, [this] {
        fail(StopReason::TotalTimeout,
             QStringLiteral("请求超时（超过 %1 秒未完成）").arg(seconds(m_request.limits.totalMs)), true);
    });
}

Exchange::~Exchange()
{
    dropReply();
}

void Exchange::begin()
{
    // A zero or negative limit means no total timeout; this timer spans every redirect hop and is
    // never restarted.
    if (m_request.limits.totalMs > 0)
        m_totalTimer.start(m_request.limits.totalMs);
    attach(m_network.send(m_request, m_url, m_method, m_body));
}

void Exchange::attach(QNetworkReply *reply)
{
    m_reply = reply;
    // A positive size caps Qt's internal buffer for this reply.
    if (m_request.readBufferSize > 0)
        reply->setReadBufferSize(m_request.readBufferSize);
    connect(reply, &QNetworkReply::socketStartedConnecting, this, [this] {
        // The isActive check keeps a second connect attempt from resetting the connect deadline.
        if (m_request.limits.connectMs > 0 && !m_connectTimer.isActive())
            m_connectTimer.start(m_request.limits.connectMs);
    });
    connect(reply, &QNetworkReply::requestSent, this, [this] {
        // The connect phase is over; the read timer now limits the wait for a response.
        m_connectTimer.stop();
        if (m_request.limits.readMs > 0)
            m_readTimer.start(m_request.limits.readMs);
    });
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) {
        // Recorded for the message only: a certificate problem always fails the request.
        for (const QSslError &e : errors)
            m_sslErrors.append(e.errorString());
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, &Exchange::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &Exchange::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &Exchange::onReplyFinished);
}

void Exchange::dropReply()
{
    if (!m_reply)
        return;
    // m_reply is cleared first, so re-entered code sees no reply; disconnecting stops slots firing
    // during abort; deleteLater because this may run inside that reply's own signal.
    QNetworkReply *r = m_reply;
    m_reply = nullptr;
    r->disconnect(this);
    r->abort();
    r->deleteLater();
}

void Exchange::onMetaData()
{
    // Headers are taken once; a redirect hop leaves m_status at 0, so the next reply's headers are
    // read.
    if (m_finished || !m_reply || m_status != 0)
        return;
    const QVariant code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid())
        return;
    const int status = code.toInt();
    // A 3xx without Location is treated as an ordinary response.
    if (isRedirectStatus(status) && m_reply->hasRawHeader("Location")) {
        followRedirect(status);
        return;
    }
    m_status = status;
    m_headers = m_reply->rawHeaderPairs();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // The length is trusted only without chunked encoding; otherwise m_expectedLength is left as
    // it was.
    if (length.isValid() && !m_reply->rawHeader("Transfer-Encoding").toLower().contains("chunked"))
        m_expectedLength = length.toLongLong();
    // Headers are in: from now on the read timer limits gaps in the body.
    m_connectTimer.stop();
    if (m_request.limits.readMs > 0)
        m_readTimer.start(m_request.limits.readMs);
    emit responseStarted(status);
}

bool Exchange::followRedirect(int status)
{
    const QUrl target = m_url.resolved(QUrl::fromEncoded(m_reply->rawHeader("Location")));
    const bool allowed = m_request.redirectCheck ? m_request.redirectCheck(m_url, target) : redirectAllowed(m_url, target);
    if (!target.isValid() || !allowed) {
        // Only the host is shown, or the masked full address when there is none.
        const QString where = target.host().isEmpty() ? maskUserInfo(target.toString()) : target.host();
        fail(StopReason::RedirectRefused, QStringLiteral("服务将请求重定向到 %1，为保护 API Key 已拒绝").arg(where));
        return false;
    }
    // With maxRedirects 3, the fourth hop fails.
    if (++m_hops > m_request.maxRedirects) {
        fail(StopReason::TooManyRedirects, QStringLiteral("重定向次数过多（超过 %1 次）").arg(m_request.maxRedirects));
        return false;
    }
    // 307 and 308 repeat the request as it was; the others continue as a plain GET.
    if (status != 307 && status != 308 && m_method != "GET" && m_method != "HEAD") {
        m_method = "GET";
        m_body.clear();
    }
    // The old reply is dropped before the new send so its signals cannot land, timers are reset
    // for the new connection, and old TLS errors are cleared.
    dropReply();
    m_connectTimer.stop();
    m_readTimer.stop();
    m_sslErrors.clear();
    m_url = target;
    attach(m_network.send(m_request, m_url, m_method, m_body));
    return true;
}

QByteArray Exchange::responseHeader(const QByteArray &name) const
{
    // Case-insensitive linear search; with duplicate headers the first one wins.
    for (const auto &[key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void Exchange::onReadyRead()
{
    // Before headers are accepted, including during a redirect, body bytes wait in the reply.
    if (m_finished || !m_reply || m_status == 0)
        return;
    // A slice at a time: a fast stream must not hold the event thread, where every other
    // command of every window waits its turn.
    const QByteArray bytes = m_reply->read(ReadSlice);
    if (!bytes.isEmpty()) {
        m_received += bytes.size();
        // Each non-empty slice restarts the read timer, so it limits idle gaps and not the whole
        // body.
        if (m_request.limits.readMs > 0)
            m_readTimer.start(m_request.limits.readMs);
        emit bodyPiece(bytes);
        // A bodyPiece handler may have stopped or failed the exchange.
        if (m_finished || !m_reply)
            return;
    }
    if (m_reply->bytesAvailable() > 0) {
        // At most one queued continuation at a time, however many readyRead signals arrive.
        if (!m_drainQueued) {
            m_drainQueued = true;
            // Bound to this object as context, so a queued call is dropped if the exchange is
            // destroyed first.
            QMetaObject::invokeMethod(this, [this] {
                m_drainQueued = false;
                onReadyRead();
            }, Qt::QueuedConnection);
        }
        return;
    }
    // finished already came and the buffer is now empty.
    if (m_replyDone)
        complete();
}

void Exchange::onReplyFinished()
{
    if (m_finished || !m_reply)
        return;
    if (m_status == 0)
        onMetaData(); // a reply may finish without announcing its headers first
    if (m_finished || !m_reply)
        return;
    m_replyDone = true;
    // Buffered bytes are delivered first; onReadyRead calls complete once they run out.
    if (m_status != 0 && m_reply->bytesAvailable() > 0) {
        onReadyRead(); // completes once the rest is read
        return;
    }
    complete();
}

void Exchange::complete()
{
    if (m_finished || !m_reply)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    // Qt 6.4 ends a reply without an error when the connection closes in the middle of its
    // body; a body shorter than announced is a cut, whatever Qt says.
    if (m_status != 0 && m_expectedLength >= 0 && m_received < m_expectedLength) {
        fail(StopReason::None, QStringLiteral("响应未完成，连接已被服务端断开"));
        return;
    }
    // A status error stands for the status itself, so only an error status has one: HTTP/2
    // reports a stream reset mid-body as "internal server error" too.
    if (m_status != 0 && (error == QNetworkReply::NoError || (m_status >= 400 && isStatusError(error)))) {
        dropReply();
        finish();
        return;
    }
    // No status and no error means the service closed without any HTTP response.
    const QString description = m_status == 0 && error == QNetworkReply::NoError
                                    ? QStringLiteral("服务没有返回 HTTP 响应")
                                    : transportDescription();
    fail(StopReason::None, description);
}

QString Exchange::transportDescription() const
{
    const QString host = m_url.host();
    // With no reply, the switch falls to default and the generic message.
    switch (m_reply ? m_reply->error() : QNetworkReply::UnknownNetworkError) {
    case QNetworkReply::ConnectionRefusedError:
        // The port defaults by scheme: 443 for https, otherwise 80.
        return QStringLiteral("连接被拒绝（%1:%2 上没有服务在监听）").arg(host).arg(m_url.port(m_url.scheme() == u"https" ? 443 : 80));
    case QNetworkReply::RemoteHostClosedError:
        return hasResponse() ? QStringLiteral("响应未完成，连接已被服务端断开") : QStringLiteral("服务端关闭了连接");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("找不到主机 %1").arg(host);
    case QNetworkReply::TimeoutError: return QStringLiteral("网络超时");
    case QNetworkReply::OperationCanceledError: return QStringLiteral("请求被中止");
    case QNetworkReply::SslHandshakeFailedError:
        return m_sslErrors.isEmpty() ? QStringLiteral("TLS 握手失败")
                                     : QStringLiteral("TLS 证书校验失败: ") + m_sslErrors.join(QStringLiteral("; "));
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("网络暂时不可用");
    case QNetworkReply::ProxyConnectionRefusedError: return QStringLiteral("代理服务器拒绝连接");
    case QNetworkReply::ProxyConnectionClosedError: return QStringLiteral("代理服务器关闭了连接");
    case QNetworkReply::ProxyNotFoundError: return QStringLiteral("找不到代理服务器");
    case QNetworkReply::ProxyTimeoutError: return QStringLiteral("代理服务器超时");
    case QNetworkReply::ProxyAuthenticationRequiredError: return QStringLiteral("代理服务器需要认证");
    case QNetworkReply::ProtocolUnknownError: return QStringLiteral("不支持的协议");
    case QNetworkReply::ProtocolFailure: return QStringLiteral("响应不是有效的 HTTP");
    default: break;
    }
    // User info is masked out of Qt's own error text.
    return m_reply ? maskUserInfo(m_reply->errorString()) : QStringLiteral("未知网络错误");
}

void Exchange::stop(StopReason reason)
{
    if (m_finished)
        return;
    // Enough means the caller has what it needs, so the exchange ends without a failure.
    if (reason == StopReason::Enough) {
        dropReply();
        finish();
        return;
    }
    fail(reason, reason == StopReason::Cancelled ? QStringLiteral("已取消") : QStringLiteral("请求被中止"));
}

void Exchange::fail(StopReason reason, QString description, bool timedOut)
{
    if (m_finished)
        return;
    // hasResponse() is read before the reply is dropped.
    m_failure = Failure{reason, hasResponse(), timedOut, std::move(description)};
    dropReply();
    finish();
}

void Exchange::finish()
{
    // Set first, so any stop() or fail() from a finished() handler is ignored.
    m_finished = true;
    m_connectTimer.stop();
    m_readTimer.stop();
    m_totalTimer.stop();
    emit finished();
}

} // namespace ruvo::net
