/*
 * Answers the page's job-list command by posting a JSON body to the platform and returning the
 * response text. fetch checks page, pageSize, requestId and any platform-imposed wait, then
 * creates a JobCall. The JobCall runs one Exchange, passes each body piece through a JobInflater
 * into a capped JobBody, and answers exactly once in settle. settle hands the call back to
 * JobList, which forgets it and deletes it later. A 429 or 503 reply sets a wait window on JobList
 * that refuses later fetches until it passes.
 */
#include "net/JobList.h"

#include "net/LlmGateway.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStringDecoder>
#include <QPointer>
#include <cmath>
#include <zlib.h>

namespace ruvo::net {

using bridge::Answer;
using bridge::ArgSpec;
using bridge::ArgType;
using bridge::Call;
using bridge::Reply;

namespace {

const QString FetchCommand = QStringLiteral("fetch_remote_job_list");

QString networkFailed(const QString &why) { return QStringLiteral("招聘平台网络请求失败: ") + why; }
QString readFailed(const QString &why) { return QStringLiteral("解析岗位响应失败: ") + why; }

// The newline joins sender and id, so each window has its own id space: two windows may both use
// the id "a" without clashing.
QString callKey(const QString &label, const QString &requestId) { return label + u'\n' + requestId; }

} // namespace

// Only whole JSON numbers in range pass. For example, 2.5 fails the floor test, 0 fails the lower
// bound and 4294967296 fails the upper bound; strings and booleans fail isDouble.
CountCheck checkCount(const QString &command, const QString &name, const QJsonValue &value)
{
    CountCheck out;
    const double n = value.toDouble(-1);
    // Checked as a double before any conversion: -1, 2^53 or 1e300 in a quint32 is undefined.
    if (!value.isDouble() || !std::isfinite(n) || n != std::floor(n) || n < 1 || n > 4294967295.0) {
        out.error = QStringLiteral("命令 %1 的参数 %2 超出范围: 应为 1 到 4294967295 的整数").arg(command, name);
        return out;
    }
    out.value = quint32(n);
    return out;
}

QByteArray jobListBody(quint32 page, quint32 pageSize, const QString &keyword)
{
    QString clean;
    clean.reserve(keyword.size());
    for (qsizetype i = 0; i < keyword.size(); ++i) {
        const QChar c = keyword.at(i);
        if (c.isHighSurrogate() && i + 1 < keyword.size() && keyword.at(i + 1).isLowSurrogate()) {
            clean.append(c);
            clean.append(keyword.at(++i));
        } else if (c.isSurrogate()) {
            clean.append(QChar(QChar::ReplacementCharacter));
        } else {
            clean.append(c);
        }
    }
    const QJsonObject body{
        {"page", qint64(page)},
        {"page_size", qint64(pageSize)},
        {"keyword", clean},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Examples with max 300: "120" gives 120; a ten-digit value gives 300; empty gives min(fallback,
// 300). Text that is neither digits nor a readable date, such as "-5" or "1.5", gives the
// fallback.
int retryAfterSeconds(const QByteArray &value, const QDateTime &now, int fallback, int max)
{
    const QByteArray v = value.trimmed();
    if (v.isEmpty())
        return std::min(fallback, max);
    bool allDigits = true;
    for (char c : v)
        allDigits = allDigits && c >= '0' && c <= '9';
    if (allDigits) {
        // Long runs of digits are still "a long time", not an overflow.
        if (v.size() > 9)
            return max;
        return std::min(v.toInt(), max);
    }
    // The HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT", always in English and GMT.
    QDateTime when = QLocale::c().toDateTime(QString::fromLatin1(v), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    when.setTimeSpec(Qt::UTC);
    if (!when.isValid())
        return std::min(fallback, max);
    // Rounds up: a date 1.5 s ahead waits 2 s, and a date already past waits 0.
    const qint64 ms = now.msecsTo(when);
    if (ms <= 0)
        return 0;
    return int(std::min<qint64>((ms + 999) / 1000, max));
}

// All or nothing per piece. With a 4 MiB cap, 10 bytes of room and a 20-byte piece, the piece is
// refused, the body so far is freed, and every later append fails.
bool JobBody::append(QByteArrayView bytes)
{
    if (m_over)
        return false;
    if (m_bytes.size() + bytes.size() > m_cap) {
        m_over = true;
        m_bytes.clear();
        return false;
    }
    m_bytes.append(bytes);
    return true;
}

QString JobBody::text() const
{
    static const QByteArray bom("\xEF\xBB\xBF");
    // The page's JSON parser refuses a leading BOM.
    // Exactly one: a second mark is the text's own (QString::fromUtf8 would drop it too).
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // Invalid UTF-8 sequences come out as replacement characters instead of stopping the decode.
    return utf8.decode(m_bytes.startsWith(bom) ? QByteArrayView(m_bytes).sliced(3) : QByteArrayView(m_bytes));
}

// The z_stream is kept here so the header needs no zlib types. `open` records a successful
// inflateInit2, so the destructor calls inflateEnd only on an initialised stream.
struct JobInflater::State {
    z_stream z{};
    bool open = false;
};

// Matching ignores case and surrounding spaces, so "GZIP " is Gzip. Stacked or unknown codings
// such as "gzip, deflate" or "br" are refused.
std::optional<JobInflater::Kind> JobInflater::forEncoding(const QByteArray &contentEncoding)
{
    const QByteArray e = contentEncoding.trimmed().toLower();
    if (e.isEmpty() || e == "identity")
        return Kind::Identity;
    if (e == "gzip" || e == "x-gzip")
        return Kind::Gzip;
    if (e == "deflate")
        return Kind::Deflate;
    return std::nullopt;
}

// Gzip opens zlib at once, because 15 + 16 tells zlib to expect a gzip header. Deflate waits in
// feed for its first two bytes, and identity never opens zlib.
JobInflater::JobInflater(Kind kind) : m_kind(kind), m_z(std::make_unique<State>())
{
    if (kind == Kind::Gzip)
        start(15 + 16);
}

JobInflater::~JobInflater()
{
    if (m_z->open)
        inflateEnd(&m_z->z);
}

// A failed init marks the inflater broken, so every later non-identity feed returns false.
bool JobInflater::start(int windowBits)
{
    m_z->open = inflateInit2(&m_z->z, windowBits) == Z_OK;
    m_broken = !m_z->open;
    return m_z->open;
}

bool JobInflater::feed(QByteArrayView in, const std::function<bool(QByteArrayView)> &sink)
{
    if (m_kind == Kind::Identity)
        return sink(in);
    if (m_broken)
        return false;
    if (m_ended)
        return true; // what follows the end is not ours to read
    if (!m_z->open) {
        // "deflate" should be zlib-wrapped, but servers send raw deflate too: the two header
        // bytes tell (method 8, and a multiple of 31).
        m_head.append(in);
        if (m_head.size() < 2)
            return true;
        const auto b0 = uchar(m_head.at(0)), b1 = uchar(m_head.at(1));
        // Example: a zlib header 0x78 0x9C has method 8 in the low nibble, and 0x789C = 30876 = 31
        // × 996, so it opens with 15 (wrapped); anything else opens with -15 (raw).
        if (!start((b0 & 0x0f) == 8 && (b0 * 256 + b1) % 31 == 0 ? 15 : -15))
            return false;
        // The held bytes are replayed through the now-open stream. The recursion happens once,
        // because `open` is now true.
        const QByteArray head = std::exchange(m_head, {});
        return feed(head, sink);
    }
    z_stream &z = m_z->z;
    // zlib's next_in is not const, but inflate only reads the input.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    z.avail_in = uInt(in.size());
    char out[64 * 1024];
    // The loop continues while input remains or the output buffer came back full, since inflate
    // may still have output pending.
    do {
        z.next_out = reinterpret_cast<Bytef *>(out);
        z.avail_out = sizeof out;
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            m_broken = true;
            return false;
        }
        const qsizetype produced = qsizetype(sizeof out - z.avail_out);
        if (produced > 0 && !sink(QByteArrayView(out, produced)))
            return false;
        if (rc == Z_STREAM_END) {
            m_ended = true;
            return true;
        }
        // Z_BUF_ERROR with nothing produced means no progress is possible until the next piece
        // arrives.
        if (rc == Z_BUF_ERROR && produced == 0)
            break; // needs more input
    } while (z.avail_in > 0 || z.avail_out == 0);
    return true;
}

// One list request, from its start to its one answer.
class JobCall : public QObject {
public:
    // The body cap comes from the options; an untracked call keeps an empty requestId.
    JobCall(JobList &list, const Call &call, Reply reply, QByteArray body)
        : m_list(list), m_label(call.sender), m_requestId(call.text("requestId")), m_reply(std::move(reply)),
          m_body(list.m_options.maxBody), m_payload(std::move(body))
    {
    }

    const QString &label() const { return m_label; }
    const QString &requestId() const { return m_requestId; }

    void start()
    {
        const JobListOptions &o = m_list.m_options;
        Request request;
        request.method = "POST";
        // The path is resolved against the configured origin, so a test origin redirects all
        // traffic.
        request.url = o.origin.resolved(QUrl(QString::fromLatin1(JobListPath)));
        request.headers = {
            {"Content-Type", "application/json;charset=UTF-8"},
            {"Device", "pc"},
            {"Subsite", "cujiuye"},
            {"Version", "5.0.0"},
            {"User-Agent",
             "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36"},
            // Qt would send the system's locale, which says something about the user.
            {"Accept-Language", "zh-CN"},
        };
        request.body = m_payload;
        request.limits.totalMs = o.totalMs;
        request.maxRedirects = o.maxRedirects;
        // Unlike the default same-server rule, any https target is accepted, including another
        // host; an http target ends as RedirectRefused.
        request.redirectCheck = [](const QUrl &, const QUrl &to) { return to.scheme().compare(u"https", Qt::CaseInsensitive) == 0; };
        // Some servers compress whatever we say; asking openly lets us count what it inflates to.
        request.acceptEncoding = "gzip, deflate";
        // A compressed bomb must not sit whole in Qt's buffers while we inflate its start.
        request.readBufferSize = 256 * 1024;
        m_exchange = m_list.m_network.start(request);
        Exchange *exchange = m_exchange.get();
        // The headers are in, so the decoder is chosen here; an unreadable coding settles the call
        // before any body is read.
        connect(exchange, &Exchange::responseStarted, this, [this] {
            const QByteArray encoding = m_exchange->responseHeader("Content-Encoding");
            const std::optional<JobInflater::Kind> kind = JobInflater::forEncoding(encoding);
            if (!kind)
                return settle(Answer::failure(readFailed(
                    QStringLiteral("不支持的内容编码 %1").arg(QString::fromLatin1(encoding.trimmed().left(40))))));
            m_inflater = std::make_unique<JobInflater>(*kind);
            // Only an uncompressed length says how much we would hold.
            if (*kind == JobInflater::Kind::Identity) {
                // A declared length over the cap is refused up front. The reserve is bounded by
                // the cap in JobBody::reserve.
                if (m_exchange->expectedLength() > m_list.m_options.maxBody)
                    return tooLarge();
                if (m_exchange->expectedLength() > 0)
                    m_body.reserve(m_exchange->expectedLength());
            }
        });
        // Pieces are ignored after settle or when no inflater exists, such as after an unsupported
        // coding.
        connect(exchange, &Exchange::bodyPiece, this, [this](const QByteArray &bytes) {
            if (m_settled || !m_inflater)
                return;
            const bool fed = m_inflater->feed(bytes, [this](QByteArrayView piece) { return m_body.append(piece); });
            if (fed)
                return;
            // The sink fails only through the cap, so overCap separates "too large" from corrupt
            // compressed data.
            if (m_body.overCap())
                tooLarge();
            else
                settle(Answer::failure(readFailed(QStringLiteral("压缩数据已损坏"))));
        });
        connect(exchange, &Exchange::finished, this, &JobCall::onFinished);
        // Covers an exchange that already finished before the connection was made, whose finished
        // signal would otherwise be missed.
        if (exchange->isFinished())
            onFinished();
    }

    void cancel()
    {
        settle(Answer::failure(JobsCancelled));
    }

private:
    void tooLarge()
    {
        settle(Answer::failure(readFailed(QStringLiteral("响应超过 4 MiB，已停止读取"))));
    }

    // A plain transport failure after the response began is reported as a read failure; every
    // other failure is reported as a network failure.
    void onFinished()
    {
        if (m_settled)
            return;
        const std::optional<Failure> &failure = m_exchange->failure();
        if (failure) {
            switch (failure->reason) {
            case StopReason::RedirectRefused:
                return settle(Answer::failure(networkFailed(QStringLiteral("平台将请求重定向到非 HTTPS 地址，已拒绝"))));
            case StopReason::TotalTimeout:
                return settle(Answer::failure(networkFailed(
                    QStringLiteral("请求超时（%1 秒内未完成）").arg(m_list.m_options.totalMs / 1000.0))));
            case StopReason::None:
                if (failure->duringBody)
                    return settle(Answer::failure(readFailed(failure->description)));
                break;
            default: break;
            }
            return settle(Answer::failure(networkFailed(failure->description)));
        }
        // A compressed stream that stopped before its end marker is rejected even though the
        // transfer itself succeeded.
        if (m_inflater && !m_inflater->complete())
            return settle(Answer::failure(readFailed(QStringLiteral("压缩数据不完整"))));
        const int status = m_exchange->status();
        // Busy statuses start the wait window, but the body is still returned so the page can
        // judge the status.
        if (status == 429 || status == 503)
            m_list.platformBusy(m_exchange->responseHeader("Retry-After"));
        settle(Answer::result(m_body.text()));
    }

    // The reply goes out first. Stopping the exchange then emits finished, and onFinished returns
    // early on m_settled. Deletion is deferred through settled(), so the call is not destroyed
    // inside its own handlers.
    void settle(Answer answer)
    {
        if (m_settled)
            return;
        m_settled = true;
        m_reply(std::move(answer));
        if (m_exchange && !m_exchange->isFinished())
            m_exchange->stop(StopReason::Cancelled); // closes the connection
        m_list.settled(this);
    }

    JobList &m_list;
    QString m_label, m_requestId;
    Reply m_reply;
    JobBody m_body;
    std::unique_ptr<JobInflater> m_inflater;
    QByteArray m_payload;
    std::unique_ptr<Exchange> m_exchange;
    bool m_settled = false;
};

JobList::JobList(JobListOptions options, ProxyRules proxies, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_network(std::move(proxies))
{
    m_clock.start();
}

// The containers are emptied first, so settled() finds no live entry for a call deleted here and
// does not schedule it for deletion again.
JobList::~JobList()
{
    const auto live = m_live;
    m_live.clear();
    m_calls.clear();
    qDeleteAll(live);
}

// Rounds up: 1500 ms left reports 2 s, and 1 ms left reports 1 s.
int JobList::waitLeftS() const
{
    const qint64 left = m_waitUntilMs - m_clock.elapsed();
    return left > 0 ? int((left + 999) / 1000) : 0;
}

// std::max means a short Retry-After never cuts an earlier, longer wait. For example, with 200 s
// still left, a new 10 s request leaves 200 s.
void JobList::platformBusy(const QByteArray &retryAfter)
{
    const int s = retryAfterSeconds(retryAfter, QDateTime::currentDateTimeUtc(), m_options.defaultWaitS, m_options.maxWaitS);
    m_waitUntilMs = std::max(m_waitUntilMs, m_clock.elapsed() + qint64(s) * 1000);
}

// Each check answers at once and creates nothing. Backoff is checked last, so invalid arguments
// are reported even while waiting.
void JobList::fetch(const Call &call, Reply reply)
{
    const CountCheck page = checkCount(call.command, QStringLiteral("page"), call.args.value("page"));
    if (page.error)
        return reply(Answer::failure(*page.error));
    const CountCheck size = checkCount(call.command, QStringLiteral("pageSize"), call.args.value("pageSize"));
    if (size.error)
        return reply(Answer::failure(*size.error));
    const QString requestId = call.text("requestId");
    // Only a present, non-null requestId is registered; an untracked call cannot be cancelled.
    const bool tracked = call.args.contains("requestId") && !call.args.value("requestId").isNull();
    if (tracked && !validRequestId(requestId))
        return reply(Answer::failure(
            QStringLiteral("命令 %1 的参数 requestId 无效: 应为 1 到 64 个字母、数字、_ 或 -").arg(call.command)));
    if (tracked && m_calls.contains(callKey(call.sender, requestId)))
        return reply(Answer::failure(
            QStringLiteral("命令 %1 的参数 requestId 重复: 本窗口已有同一 ID 的调用在进行").arg(call.command)));
    if (const int left = waitLeftS())
        return reply(Answer::failure(networkFailed(QStringLiteral("平台请求过于频繁，请 %1 秒后重试").arg(left))));

    // Owned through m_live until settled() removes it and calls deleteLater.
    auto *job = new JobCall(*this, call, std::move(reply), jobListBody(page.value, size.value, call.text("keyword")));
    m_live.append(job);
    if (tracked)
        m_calls.insert(callKey(call.sender, requestId), job);
    // Started after registration, so a call that settles at once is found in m_live and cleaned
    // up.
    job->start();
}

// A call not in m_live was already handled. The key is removed only if it still maps to this call.
void JobList::settled(JobCall *call)
{
    if (!m_live.removeOne(call))
        return;
    const QString key = callKey(call->label(), call->requestId());
    if (m_calls.value(key) == call)
        m_calls.remove(key);
    call->deleteLater();
}

Answer JobList::cancel(const Call &call)
{
    // Another window's id is not ours to cancel; an unknown one is simply done already.
    if (JobCall *job = m_calls.value(callKey(call.sender, call.text("requestId"))))
        job->cancel();
    // The cancel command itself always succeeds; the cancelled fetch gets its own failure answer
    // with JobsCancelled.
    return Answer::result();
}

// fetch is registered as a handler that answers later through Reply; cancel answers directly with
// an Answer.
void JobList::declare(bridge::CommandTable &table)
{
    table.add(bridge::Command{FetchCommand,
                              {{"page", ArgType::Whole},
                               {"pageSize", ArgType::Whole},
                               {"keyword", ArgType::Text},
                               {"requestId", ArgType::Text, true}},
                              {},
                              [this](const Call &call, Reply reply) { fetch(call, std::move(reply)); },
                              {}});
    table.add(bridge::Command{QStringLiteral("cancel_remote_job_list"), {{"requestId", ArgType::Text}},
                              [this](const Call &call) { return cancel(call); }, {}, {}});
}

} // namespace ruvo::net
