/*
 * Holds the named commands that pages may call, checks each call's JSON arguments against the
 * command's declared types, and confirms that every piece of shared state the command needs is
 * reported present by the state probe. dispatch then hands the call to the command's synchronous
 * handler, whose answer it forwards, or to its asynchronous one, which receives the reply itself.
 * Each failure along the way answers with an error text, and the handler is not run.
 */
#include "bridge/CommandTable.h"

#include <QJsonArray>
#include <cmath>

namespace ruvo::bridge {

void CommandTable::add(Command command)
{
    // Both assertions act only in debug builds. In release builds a repeated name overwrites the
    // earlier command.
    Q_ASSERT_X(!m_commands.contains(command.name), "CommandTable::add", "command declared twice");
    // Each command carries exactly one handler, either sync or async.
    Q_ASSERT(bool(command.sync) != bool(command.async));
    m_commands.insert(command.name, std::move(command));
}

const Command *CommandTable::find(const QString &name) const
{
    const auto it = m_commands.constFind(name);
    return it == m_commands.constEnd() ? nullptr : &it.value();
}

QStringList CommandTable::names() const
{
    // Sorted, so the listing does not depend on the container's iteration order.
    QStringList list = m_commands.keys();
    list.sort();
    return list;
}

QString stateName(StateKind kind)
{
    switch (kind) {
    case StateKind::Boss: return QStringLiteral("BossState");
    case StateKind::Shortcuts: return QStringLiteral("DynamicShortcuts");
    case StateKind::HitRegions: return QStringLiteral("HitRegions");
    }
    // Reached only for a value outside the enumeration, and gives an empty name.
    return {};
}

static bool isWhole(const QJsonValue &v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // 3.0 is whole. 3.5, NaN and infinities are not.
    return std::isfinite(d) && std::floor(d) == d;
}

static bool fits(ArgType type, const QJsonValue &v)
{
    switch (type) {
    case ArgType::Text: return v.isString();
    case ArgType::Number: return v.isDouble() && std::isfinite(v.toDouble());
    case ArgType::Whole: return isWhole(v);
    case ArgType::Boolean: return v.isBool();
    case ArgType::Any: return true;
    case ArgType::Bytes: {
        if (!v.isArray())
            return false;
        const QJsonArray array = v.toArray();
        for (const QJsonValue &item : array) {
            // [0, 255] fits. [256], [-1] and [1.5] do not. An empty array fits.
            if (!isWhole(item) || item.toDouble() < 0 || item.toDouble() > 255)
                return false;
        }
        return true;
    }
    case ArgType::Rects: {
        if (!v.isArray())
            return false;
        const QJsonArray array = v.toArray();
        for (const QJsonValue &item : array) {
            if (!item.isObject())
                return false;
            const QJsonObject rect = item.toObject();
            for (const char *key : {"x", "y", "w", "h"}) {
                // Each rectangle needs finite numbers under x, y, w and h. A missing key reads as
                // undefined and fails, while extra keys are ignored.
                if (!fits(ArgType::Number, rect.value(QLatin1String(key))))
                    return false;
            }
        }
        return true;
    }
    case ArgType::Array: return v.isArray();
    case ArgType::TextList: {
        if (!v.isArray())
            return false;
        const QJsonArray array = v.toArray();
        for (const QJsonValue &item : array) {
            if (!item.isString())
                return false;
        }
        return true;
    }
    }
    // Reached only for a value outside the enumeration, so such a type never fits.
    return false;
}

static QString typeName(ArgType type)
{
    switch (type) {
    case ArgType::Text: return QStringLiteral("文本");
    case ArgType::Number: return QStringLiteral("数字");
    case ArgType::Whole: return QStringLiteral("整数");
    case ArgType::Boolean: return QStringLiteral("布尔值");
    case ArgType::Any: return QStringLiteral("JSON 值");
    case ArgType::Bytes: return QStringLiteral("0..255 的整数数组");
    case ArgType::Rects: return QStringLiteral("{x, y, w, h} 数组");
    case ArgType::TextList: return QStringLiteral("文本数组");
    case ArgType::Array: return QStringLiteral("数组");
    }
    return {};
}

std::optional<QString> CommandTable::validate(const Command &command, const QJsonObject &args)
{
    for (const ArgSpec &arg : command.args) {
        const QJsonValue v = args.value(arg.name);
        // JSON null counts as missing except for Any, where null is an accepted value. So {"a":
        // null} satisfies an Any argument but fails a required Text argument. Arguments not in the
        // spec are never looked at.
        const bool missing = v.isUndefined() || (v.isNull() && arg.type != ArgType::Any);
        if (missing) {
            if (arg.optional)
                continue;
            return QStringLiteral("命令 %1 缺少参数 %2").arg(command.name, arg.name);
        }
        // Checking stops at the first argument that fails, so only one error is reported.
        if (!fits(arg.type, v))
            return QStringLiteral("命令 %1 的参数 %2 类型错误: 应为%3").arg(command.name, arg.name, typeName(arg.type));
    }
    return std::nullopt;
}

void CommandTable::dispatch(const Call &call, const Reply &reply) const
{
    const Command *command = find(call.command);
    if (!command) {
        reply(Answer::failure(QStringLiteral("未知命令: %1").arg(call.command)));
        return;
    }
    if (auto error = validate(*command, call.args)) {
        reply(Answer::failure(*error));
        return;
    }
    // The probe runs after validation and before the handler. Without a probe, every needed state
    // is taken as present.
    for (StateKind kind : command->needs) {
        if (m_stateProbe && !m_stateProbe(kind)) {
            reply(Answer::failure(QStringLiteral("state not managed: %1 (命令 %2)").arg(stateName(kind), command->name)));
            return;
        }
    }
    // A sync handler's answer is passed to reply here. An async handler gets the reply and decides
    // itself when to call it.
    if (command->sync)
        reply(command->sync(call));
    else
        command->async(call, reply);
}

} // namespace ruvo::bridge
