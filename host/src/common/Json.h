#pragma once
// JSON helpers the standard Qt writer lacks.
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QStringList>
#include <optional>

namespace ruvo::json {

// Pretty text with two spaces per level (Qt's own indented form uses four).
QByteArray pretty(const QJsonValue &value);

// A JSON string literal of `text`, quotes included.
QByteArray quote(const QString &text);
// Appends the literal of UTF-8 text, without a detour through UTF-16.
void appendQuoted(QByteArray &out, QByteArrayView utf8);

// Compact text of any JSON value, including bare scalars.
QByteArray compact(const QJsonValue &value);

// Parses any JSON value, including bare scalars; the error names what is wrong.
std::optional<QJsonValue> parse(const QByteArray &text, QString *error = nullptr);

// The members of the top-level object of `text`, in order and with repeats, each with the
// raw text of its value, or nothing when the text is not a JSON object. Qt's objects sort
// their keys, and its reader silently keeps the last of two equal keys.
struct Member {
    QString key;
    QByteArray valueText;
};
std::optional<QList<Member>> topLevelMembers(const QByteArray &text);
// The keys of those members.
std::optional<QStringList> topLevelKeys(const QByteArray &text);

} // namespace ruvo::json
