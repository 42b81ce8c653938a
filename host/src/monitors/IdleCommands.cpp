/*
 * Registers two command names that share one handler, which reports the desktop's idle time in
 * milliseconds, or JSON null when the connection gives none. The handler opens its connection on
 * first call and keeps it in a shared holder, so both names and every later call reuse it.
 */
#include "monitors/IdleCommands.h"

#include <memory>

namespace ruvo::monitors {

void declareIdleCommands(bridge::CommandTable &table, platform::DesktopConnectionFactory desktop)
{
    struct Lazy {
        platform::DesktopConnectionFactory open;
        std::unique_ptr<platform::DesktopConnection> connection;
    };
    auto lazy = std::make_shared<Lazy>(Lazy{std::move(desktop), nullptr});
    const bridge::SyncHandler idle = [lazy](const bridge::Call &) {
        // With no factory it falls back to nullDesktopConnection().
        if (!lazy->connection)
            lazy->connection = lazy->open ? lazy->open() : platform::nullDesktopConnection();
        const auto ms = lazy->connection->idleMs();
        return bridge::Answer::result(ms ? QJsonValue(double(*ms)) : QJsonValue());
    };
    for (const char *name : {"get_idle_ms", "p0_idle_ms"})
        table.add(bridge::Command{QString::fromLatin1(name), {}, idle, {}, {}});
}

} // namespace ruvo::monitors
