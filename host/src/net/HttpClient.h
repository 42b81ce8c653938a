#pragma once
// The host's HTTP client: one QNetworkAccessManager on the event thread, our own proxy rules,
// redirects we decide on ourselves, time limits per request, and the reason we stopped a
// request kept with it (Qt reports every abort as "operation canceled").
//
// Shared by the model gateway, the job list and the updater.
#include "net/ProxyRules.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace ruvo::net {

// Milliseconds; 0 means no limit.
struct Limits {
    int connectMs = 0; // from opening a connection until the request is out (TLS included);
                       // time queued behind other requests to the same host does not count
    int readMs = 0;    // the longest silence once the request is out
    int totalMs = 0;   // the whole exchange
};

struct Request {
    QByteArray method = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Limits limits;
    int maxRedirects = 5;
    // Which redirects to follow; unset means `redirectAllowed` (the same server only).
    std::function<bool(const QUrl &from, const QUrl &to)> redirectCheck;
    // What we accept; a feature that asks for more decodes the body itself (Qt does not
    // inflate when the header is set by hand).
    QByteArray acceptEncoding = "identity";
    // How much of the body Qt may hold ahead of us; 0 is no limit. A limit makes a sender
    // that is faster than our reading wait, instead of filling our memory.
    qint64 readBufferSize = 0;
};

// Called on every request just before it goes out. Set only by the stand-in build's own main,
// which sends the program's traffic to a loopback stand-in; the release program never sets it.
using RequestHook = void (*)(QNetworkRequest &request);
void setRequestHook(RequestHook hook);

// Why a request ended early. Never guessed from the reply's error code.
enum class StopReason {
    None,
    Cancelled,       // the caller asked
    Enough,          // the caller has read what it needs: not a failure
    ConnectTimeout,
    ReadTimeout,
    TotalTimeout,
    RedirectRefused, // a redirect to another host or port, or from https to http
    TooManyRedirects,
};

struct Failure {
    StopReason reason = StopReason::None; // None: the connection or the transfer failed
    bool duringBody = false;              // the response had begun
    bool timedOut = false;
    QString description;                  // Chinese, without secrets or user-info
};

class Exchange;

class Network : public QObject {
    Q_OBJECT
public:
    explicit Network(ProxyRules rules = ProxyRules::fromEnvironment(), QObject *parent = nullptr);

    // Trusted in addition to the system's authorities (tests bring their own).
    void addCaCertificates(const QList<QSslCertificate> &certificates);

    // Starts a request; the caller owns the exchange (delete it after `finished`).
    std::unique_ptr<Exchange> start(Request request);

    QNetworkAccessManager &manager() { return m_manager; }

private:
    friend class Exchange;
    QNetworkReply *send(const Request &request, const QUrl &url, const QByteArray &method, const QByteArray &body);

    QNetworkAccessManager m_manager;
    QList<QSslCertificate> m_extraCas;
};

class Exchange : public QObject {
    Q_OBJECT
public:
    ~Exchange() override;

    // Stops the request; `Enough` ends it as a success, anything else as a failure.
    void stop(StopReason reason);

    int status() const { return m_status; }
    bool hasResponse() const { return m_status != 0; }
    const QUrl &url() const { return m_url; }
    const std::optional<Failure> &failure() const { return m_failure; }
    bool isFinished() const { return m_finished; }
    // Content-Length of the final response, or -1 when it has none (or is chunked).
    qint64 expectedLength() const { return m_expectedLength; }
    // A header of the final response, kept after the reply is gone; empty when absent.
    QByteArray responseHeader(const QByteArray &name) const;

signals:
    // The final response's status line and headers are in (redirects already followed).
    void responseStarted(int status);
    void bodyPiece(const QByteArray &bytes);
    // Exactly once, also after stop(); `failure()` tells how it went.
    void finished();

private:
    friend class Network;
    Exchange(Network &network, Request request);
    void begin();
    void attach(QNetworkReply *reply);
    void onMetaData();
    void onReadyRead();
    void onReplyFinished();
    void complete(); // the reply has ended and its body is read
    void fail(StopReason reason, QString description, bool timedOut = false);
    void finish();
    void dropReply();
    bool followRedirect(int status);
    QString transportDescription() const;

    Network &m_network;
    Request m_request;
    QUrl m_url;
    QByteArray m_method;
    QByteArray m_body;
    int m_hops = 0;
    int m_status = 0;
    qint64 m_expectedLength = -1; // Content-Length of the final response, when it has one
    qint64 m_received = 0;
    QList<QNetworkReply::RawHeaderPair> m_headers; // of the final response
    QPointer<QNetworkReply> m_reply;
    QTimer m_connectTimer, m_readTimer, m_totalTimer;
    QStringList m_sslErrors;
    std::optional<Failure> m_failure;
    bool m_finished = false;
    bool m_replyDone = false;   // Qt has finished the reply; its body may still be unread
    bool m_drainQueued = false; // the next slice is queued
};

// Whether a redirect from `from` to `to` keeps the request with the same server: same host,
// same port, and never from https down to http (http on 80 up to https on 443 is fine).
bool redirectAllowed(const QUrl &from, const QUrl &to);

} // namespace ruvo::net
