#pragma once
// The single table of commands the pages may call: name, argument schema, handler.
#include "bridge/Answer.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace ruvo::bridge {

enum class ArgType {
    Text,     // a JSON string
    Number,   // any finite JSON number
    Whole,    // a number without a fractional part
    Boolean,
    Any,      // any JSON value, null included
    Bytes,    // array of whole numbers 0..255
    Rects,    // array of {x, y, w, h} numbers
    TextList, // array of strings
    Array,    // any JSON array (the handler checks its items)
};

struct ArgSpec {
    QString name;
    ArgType type;
    bool optional = false; // absent or null is allowed (the handler picks the default)
};

// The host's shared state objects, created once before the windows.
enum class StateKind { Boss, Shortcuts, HitRegions };

struct Call {
    QString command;
    QString sender; // label of the calling window
    QJsonObject args;

    QString text(const QString &name) const { return args.value(name).toString(); }
    double number(const QString &name) const { return args.value(name).toDouble(); }
    // Absent or null flags read as false.
    bool flag(const QString &name) const { return args.value(name).toBool(false); }
};

using SyncHandler = std::function<Answer(const Call &)>;
using AsyncHandler = std::function<void(const Call &, Reply)>;

struct Command {
    QString name;
    QList<ArgSpec> args;
    SyncHandler sync;   // runs to its end on the event thread
    AsyncHandler async; // answers when its work ends
    QList<StateKind> needs;
};

class CommandTable {
public:
    // Asks whether a managed state object exists; unset means all exist.
    using StateProbe = std::function<bool(StateKind)>;

    void add(Command command);
    const Command *find(const QString &name) const;
    QStringList names() const;
    void setStateProbe(StateProbe probe) { m_stateProbe = std::move(probe); }

    // The bridge's own checks, run before any handler: the error text, or nothing when the
    // arguments fit the schema.
    static std::optional<QString> validate(const Command &command, const QJsonObject &args);

    // Checks the call and runs its handler; `reply` is called exactly once.
    void dispatch(const Call &call, const Reply &reply) const;

private:
    QHash<QString, Command> m_commands;
    StateProbe m_stateProbe;
};

QString stateName(StateKind kind);

} // namespace ruvo::bridge
