#include "net/StreamReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "net/NetText.h"

namespace ruvo::net {

namespace {

constexpr qsizetype HeadBytes = 1200; // 300 characters of at most four bytes

QByteArrayView withoutLeadingBlanks(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t'))
        ++i;
    return bytes.sliced(i);
}

// "data:" could still begin here (true), or the line cannot be a data line (false).
bool mayBeData(QByteArrayView partial)
{
    const QByteArrayView rest = withoutLeadingBlanks(partial);
    const QByteArrayView prefix("data:");
    const qsizetype n = std::min(rest.size(), prefix.size());
    return rest.first(n) == prefix.first(n);
}

// The text of an `error` member: its message, the text itself, or the JSON of it.
std::optional<QString> errorText(const QJsonValue &error)
{
    if (error.isObject()) {
        const QJsonValue message = error.toObject().value("message");
        if (message.isString())
            return message.toString();
        return QString::fromUtf8(QJsonDocument(error.toObject()).toJson(QJsonDocument::Compact));
    }
    if (error.isString())
        return error.toString();
    return std::nullopt;
}

} // namespace

StreamReader::Output StreamReader::feed(QByteArrayView chunk)
{
    Output out;
    if (m_finished || chunk.isEmpty())
        return out;
    if (m_head.size() < HeadBytes)
        m_head.append(chunk.first(std::min(chunk.size(), HeadBytes - m_head.size())));
    if (!m_sawData && m_mode == Mode::Gateway)
        m_raw.append(chunk);

    qsizetype start = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const char c = chunk[i];
        if (c != '\n' && c != '\r') {
            m_afterCr = false;
            continue;
        }
        const bool lfAfterCr = c == '\n' && m_afterCr;
        m_afterCr = c == '\r';
        if (lfAfterCr) {
            start = i + 1;
            continue;
        }
        if (!appendToLine(chunk.sliced(start, i - start), out))
            return out;
        start = i + 1;
        endLine(out);
        if (out.done || out.error)
            return out;
    }
    if (!appendToLine(chunk.sliced(start), out))
        return out;
    if (!m_sawData && m_raw.size() > MaxRawCopy) {
        m_finished = true;
        out.error = QStringLiteral("读取流失败: 响应内容过大（超过 16 MiB）");
    }
    return out;
}

bool StreamReader::appendToLine(QByteArrayView bytes, Output &out)
{
    if (m_skipLine)
        return true;
    m_line.append(bytes);
    if (!mayBeData(m_line)) {
        m_skipLine = true;
        m_line.clear();
    } else if (m_line.size() > MaxLine) {
        m_finished = true;
        out.error = QStringLiteral("读取流失败: 单行数据过长");
        return false;
    }
    return true;
}

void StreamReader::endLine(Output &out)
{
    const bool skipped = m_skipLine;
    m_skipLine = false;
    const QByteArray line = std::exchange(m_line, QByteArray());
    if (!skipped)
        takeLine(line, out);
}

void StreamReader::takeLine(QByteArrayView bytes, Output &out)
{
    const QString line = QString::fromUtf8(bytes).trimmed();
    if (!line.startsWith(QStringLiteral("data:")))
        return;
    if (!m_sawData) {
        m_sawData = true;
        m_raw = QByteArray();
    }
    const QString payload = line.mid(5).trimmed();
    if (payload == u"[DONE]") {
        m_finished = true;
        out.done = true;
        return;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject object = doc.object();
    if (object.contains("error")) {
        if (auto message = errorText(object.value("error"))) {
            m_finished = true;
            out.error = QStringLiteral("模型服务报错: ") + *message;
            return;
        }
    }
    const QJsonValue content = object.value("choices").toArray().at(0).toObject().value("delta").toObject().value("content");
    if (content.isString() && !content.toString().isEmpty()) {
        out.deltas.append(content.toString());
        m_reply += content.toString();
    }
}

StreamReader::Output StreamReader::finish()
{
    Output out;
    if (m_finished)
        return out;
    m_finished = true;
    out.done = true;
    if (m_mode == Mode::Legacy)
        return out;
    if (!m_line.isEmpty() && !m_skipLine) {
        takeLine(m_line, out);
        m_line.clear();
        if (out.error)
            return out;
    }
    if (!m_reply.isEmpty())
        return out;

    if (!m_sawData && !QString::fromUtf8(m_raw).trimmed().isEmpty()) {
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(m_raw, &parseError);
        if (parseError.error == QJsonParseError::NoError && doc.isObject()) {
            const QJsonObject object = doc.object();
            const QJsonValue content = object.value("choices").toArray().at(0).toObject().value("message").toObject().value("content");
            if (content.isString()) {
                if (!content.toString().isEmpty()) {
                    out.deltas.append(content.toString());
                    m_reply = content.toString();
                }
                return out;
            }
            if (auto message = errorText(object.value("error"))) {
                out.done = false;
                out.error = QStringLiteral("模型服务报错: ") + *message;
                return out;
            }
            // A completion whose message has no text (a tool call, say) is an empty answer.
            if (object.value("choices").isArray())
                return out;
        }
    }
    // No delta, no "[DONE]" and no completion: an HTML page, an empty body, some other JSON.
    // Saying so beats an empty success that looks like a silent model.
    const QString head = excerpt(QString::fromUtf8(m_head).trimmed(), 300);
    out.done = false;
    out.error = QStringLiteral("模型服务返回了无法识别的内容: ") + (head.isEmpty() ? QStringLiteral("(空响应)") : head);
    return out;
}

} // namespace ruvo::net
