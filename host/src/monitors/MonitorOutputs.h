#pragma once
// Where the monitor threads' findings go. Both calls must be safe from any thread; the real
// ones post to the event thread, the tests' ones record.
#include <QJsonValue>
#include <QString>
#include <functional>

namespace ruvo::monitors {

struct MonitorOutputs {
    // An event to the windows of one label, or to all windows when `label` is empty.
    std::function<void(const QString &label, const QString &name, const QJsonValue &payload)> send;
    // `raiseTopmost` of the pet window.
    std::function<void()> raisePet;
};

} // namespace ruvo::monitors
