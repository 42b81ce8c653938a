#pragma once
// Reads a chat-completions reply body piece by piece: server-sent "data:" lines, or one plain
// JSON answer from a server that ignores `stream`. Pure: bytes in, deltas and an outcome out.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace ruvo::net {

class StreamReader {
public:
    // The older command reads lines only: no trailing line, no plain-JSON answer.
    enum class Mode { Gateway, Legacy };

    static constexpr qsizetype MaxLine = 4 * 1024 * 1024;
    static constexpr qsizetype MaxRawCopy = 16 * 1024 * 1024;

    struct Output {
        QStringList deltas;            // text pieces, in order
        bool done = false;             // "[DONE]" seen, or the body ended well: stop reading
        std::optional<QString> error;  // the call fails with this text
    };

    explicit StreamReader(Mode mode = Mode::Gateway) : m_mode(mode) {}

    Output feed(QByteArrayView chunk);
    // The body ended without "[DONE]".
    Output finish();

    const QString &reply() const { return m_reply; }

private:
    void takeLine(QByteArrayView line, Output &out);
    void endLine(Output &out);
    // false when the line grew past the limit (the error is in `out`)
    bool appendToLine(QByteArrayView bytes, Output &out);

    Mode m_mode;
    QString m_reply;
    QByteArray m_line;      // the line being received
    bool m_skipLine = false; // the line being received is not a "data:" line: drop its bytes
    bool m_afterCr = false;  // the last byte was a CR: a LF right after it ends nothing
    bool m_sawData = false;
    bool m_finished = false;
    QByteArray m_raw;       // the whole body, until the first "data:" line
    QByteArray m_head;      // the first bytes, for the excerpt of an unrecognised answer
};

} // namespace ruvo::net
