#pragma once
// The one answer of a command: a JSON result or an error text.
#include <QJsonValue>
#include <QString>
#include <functional>

namespace ruvo::bridge {

struct Answer {
    bool ok = true;
    QJsonValue value;
    QString error;

    static Answer result(QJsonValue v = QJsonValue()) { return Answer{true, std::move(v), {}}; }
    static Answer failure(QString text) { return Answer{false, {}, std::move(text)}; }
};

using Reply = std::function<void(Answer)>;

} // namespace ruvo::bridge
