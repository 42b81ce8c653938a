#pragma once
// The job board's list, fetched by the host: fetch_remote_job_list and cancel_remote_job_list.
//
// Nothing but page, page size and keyword leaves the machine: no cookies, no Referer, a fixed
// language. The answer goes back as text for the page to judge, whatever its status.
#include "bridge/CommandTable.h"
#include "net/HttpClient.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace ruvo::net {

inline const QString JobsCancelled = QStringLiteral("__JOBS_CANCELLED__");

// The recruitment platform; HTTPS only.
inline constexpr char JobPlatformOrigin[] = "https://www.iguopin.com";
inline constexpr char JobListPath[] = "/api/jobs/v1/list";

struct JobListOptions {
    QUrl origin = QUrl(QString::fromLatin1(JobPlatformOrigin));
    int totalMs = 12'000;                // from the call's start: queueing, DNS, TLS and body
    qsizetype maxBody = 4 * 1024 * 1024; // decoded bytes
    int maxRedirects = 5;
    int defaultWaitS = 10;               // when the platform asks us to wait without saying how long
    int maxWaitS = 300;
};

// A page number or page size from the page: 1..4294967295, or the bridge-style text naming
// the argument.
struct CountCheck {
    quint32 value = 0;
    std::optional<QString> error;
};
CountCheck checkCount(const QString &command, const QString &name, const QJsonValue &value);

// The request body: exactly "page", "page_size" and "keyword". A lone surrogate in the
// keyword becomes U+FFFD.
QByteArray jobListBody(quint32 page, quint32 pageSize, const QString &keyword);

// How many seconds a Retry-After value asks for: whole seconds or an HTTP date; `fallback`
// when absent or unreadable; never more than `max`, never below 0.
int retryAfterSeconds(const QByteArray &value, const QDateTime &now, int fallback = 10, int max = 300);

// The answer's bytes, gathered and decoded once at the end (a character may straddle reads).
class JobBody {
public:
    explicit JobBody(qsizetype cap) : m_cap(cap) {}
    // False once the body would pass the cap; nothing more is kept then.
    bool append(QByteArrayView bytes);
    void reserve(qsizetype bytes) { m_bytes.reserve(std::min(bytes, m_cap)); }
    bool overCap() const { return m_over; }
    // Lossy UTF-8 with one leading byte-order mark dropped.
    QString text() const;

private:
    qsizetype m_cap;
    QByteArray m_bytes;
    bool m_over = false;
};

// Undoes the answer's Content-Encoding (gzip or deflate, zlib-wrapped or raw) as it arrives,
// so that the cap counts decoded bytes and a small bomb never inflates past it in memory.
class JobInflater {
public:
    enum class Kind { Identity, Gzip, Deflate };
    // Unset for an encoding we cannot read.
    static std::optional<Kind> forEncoding(const QByteArray &contentEncoding);

    explicit JobInflater(Kind kind);
    ~JobInflater();
    JobInflater(const JobInflater &) = delete;
    JobInflater &operator=(const JobInflater &) = delete;

    // Hands each decoded piece to `sink`, which returns false to stop at once. False when the
    // compressed data is broken or the sink stopped.
    bool feed(QByteArrayView in, const std::function<bool(QByteArrayView)> &sink);
    // Whether the compressed stream came to its proper end.
    bool complete() const { return m_kind == Kind::Identity || m_ended; }
    bool broken() const { return m_broken; }

private:
    bool start(int windowBits);

    Kind m_kind;
    struct State;
    std::unique_ptr<State> m_z;
    QByteArray m_head; // deflate: the first bytes, held until we know zlib from raw
    bool m_ended = false;
    bool m_broken = false;
};

class JobCall;

class JobList : public QObject {
    Q_OBJECT
public:
    explicit JobList(JobListOptions options = {}, ProxyRules proxies = ProxyRules::fromEnvironment(),
                     QObject *parent = nullptr);
    ~JobList() override;

    void declare(bridge::CommandTable &table);

    void fetch(const bridge::Call &call, bridge::Reply reply);
    bridge::Answer cancel(const bridge::Call &call);

    Network &network() { return m_network; }
    const JobListOptions &options() const { return m_options; }
    int liveCalls() const { return int(m_live.size()); }
    // Seconds left until the platform lets us ask again; 0 when it does.
    int waitLeftS() const;

private:
    friend class JobCall;
    void settled(JobCall *call);
    void platformBusy(const QByteArray &retryAfter);

    JobListOptions m_options;
    Network m_network;
    QHash<QString, JobCall *> m_calls; // "‹label›\n‹requestId›"
    QList<JobCall *> m_live;
    QElapsedTimer m_clock;
    qint64 m_waitUntilMs = 0; // on m_clock
};

} // namespace ruvo::net
