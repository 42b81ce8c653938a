/*
 * Fills gaps around Qt's JSON classes. pretty re-indents Qt's four-space output to two spaces.
 * compact and parse handle bare scalars by wrapping them in a one-element array. appendQuoted
 * escapes UTF-8 bytes directly. topLevelMembers scans the raw text of an object to recover its
 * keys in order, with repeats, and each value's source text, which a QJsonObject cannot give.
 */
#include "common/Json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QJsonParseError>

namespace ruvo::json {

static QByteArray halveIndentation(const QByteArray &fourSpaced)
{
    // JSON strings cannot hold a raw line break, so every line starts with indentation only.
    QByteArray out;
    out.reserve(fourSpaced.size());
    qsizetype i = 0;
    while (i < fourSpaced.size()) {
        qsizetype spaces = 0;
        while (i + spaces < fourSpaced.size() && fourSpaced[i + spaces] == ' ')
            ++spaces;
        // Each leading run is halved, so a line indented eight spaces (two levels) gets four. Text
        // after the first non-space is copied unchanged.
        out.append(QByteArray(spaces / 2, ' '));
        i += spaces;
        const qsizetype end = fourSpaced.indexOf('\n', i);
        // The last line may lack a newline; its slice then runs to the end.
        const qsizetype stop = end < 0 ? fourSpaced.size() : end + 1;
        out.append(fourSpaced.constData() + i, stop - i);
        i = stop;
    }
    return out;
}

QByteArray pretty(const QJsonValue &value)
{
    if (value.isObject())
        return halveIndentation(QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented)).trimmed();
    if (value.isArray())
        return halveIndentation(QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented)).trimmed();
    return compact(value);
}

QByteArray compact(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // An undefined value, such as that of a missing key, is written as null.
    if (value.isUndefined())
        return "null";
    // A document holds only an array or an object, so a scalar is wrapped and the brackets cut
    // off: 42 becomes [42], then 42.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray quote(const QString &text)
{
    QByteArray out;
    appendQuoted(out, text.toUtf8());
    return out;
}

void appendQuoted(QByteArray &out, QByteArrayView utf8)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const char *p = utf8.data();
    const char *end = p + utf8.size();
    while (p < end) {
        // Copy runs that need no escaping in one go: most stored text has none.
        const char *run = p;
        // Bytes 0x80 and above pass, so multi-byte UTF-8 sequences are copied whole. Only a quote,
        // a backslash or a control byte ends the run.
        while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20)
            ++p;
        out.append(run, p - run);
        if (p == end)
            break;
        const auto u = static_cast<unsigned char>(*p++);
        if (u == '"' || u == '\\') {
            out += '\\';
            out += char(u);
        } else {
            const char escaped[6] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 15]};
            out.append(escaped, 6);
        }
    }
    out += '"';
}

std::optional<QJsonValue> parse(const QByteArray &text, QString *error)
{
    QJsonParseError parseError{};
    // Bracketing the text lets a bare scalar parse as the single item of an array.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "\n]", &parseError);
    // Any count other than one is refused as trailing characters. For example, "1,2" parses as two
    // items and empty text as none.
    if (parseError.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        // The reported offset is reduced by one for the added bracket, and kept at zero or above.
        if (error) {
            *error = parseError.error != QJsonParseError::NoError
                         ? QStringLiteral("%1 (offset %2)").arg(parseError.errorString()).arg(qMax(0, parseError.offset - 1))
                         : QStringLiteral("trailing characters");
        }
        return std::nullopt;
    }
    return doc.array().at(0);
}

namespace {

struct Scanner {
    const QByteArray &s;
    qsizetype i = 0;

    void skipSpace()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
            ++i;
    }
    // Index one past the closing quote of the string starting at i, or -1.
    qsizetype stringEnd(qsizetype from) const
    {
        for (qsizetype k = from + 1; k < s.size(); ++k) {
            // A backslash skips the next character, so an escaped quote does not end the string.
            if (s[k] == '\\')
                ++k;
            else if (s[k] == '"')
                return k + 1;
        }
        return -1;
    }
};

} // namespace

std::optional<QList<Member>> topLevelMembers(const QByteArray &text)
{
    Scanner sc{text};
    sc.skipSpace();
    if (sc.i >= text.size() || text[sc.i] != '{')
        return std::nullopt;
    QList<Member> members;
    // depth counts open braces and brackets, so depth 1 is inside the top-level object. A string
    // seen there while a key is expected starts a new member, and the first colon at depth 1 marks
    // where its value starts. The value ends at the next comma at depth 1 or at the object's
    // closing brace.
    int depth = 0;
    bool expectKey = false;
    qsizetype valueStart = -1;
    auto endValue = [&](qsizetype end) {
        if (valueStart >= 0 && !members.isEmpty())
            members.last().valueText = text.mid(valueStart, end - valueStart).trimmed();
        valueStart = -1;
    };
    for (; sc.i < text.size(); ++sc.i) {
        const char c = text[sc.i];
        if (c == '"') {
            const qsizetype end = sc.stringEnd(sc.i);
            if (end < 0)
                return std::nullopt;
            if (depth == 1 && expectKey) {
                // The key is decoded with parse, so escapes in it come out as characters.
                const auto key = parse(text.mid(sc.i, end - sc.i));
                if (!key || !key->isString())
                    return std::nullopt;
                members << Member{key->toString(), {}};
                expectKey = false;
            }
            // Strings are skipped whole, so braces, commas or colons inside them are not counted.
            sc.i = end - 1;
        } else if (c == ':' && depth == 1 && valueStart < 0) {
            valueStart = sc.i + 1;
        } else if (c == '{' || c == '[') {
            ++depth;
            expectKey = (depth == 1);
        } else if (c == '}' || c == ']') {
            if (depth == 1)
                endValue(sc.i);
            --depth;
        } else if (c == ',' && depth == 1) {
            endValue(sc.i);
            expectKey = true;
        }
    }
    return members;
}

std::optional<QStringList> topLevelKeys(const QByteArray &text)
{
    const auto members = topLevelMembers(text);
    if (!members)
        return std::nullopt;
    QStringList keys;
    for (const Member &m : *members)
        keys << m.key;
    return keys;
}

} // namespace ruvo::json
