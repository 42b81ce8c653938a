/*
 * Turns the credential store's asynchronous results into bridge answers for the save, read and
 * remove commands. Each function moves the reply into the store's callback, so the answer goes out
 * only when the store has finished.
 */
#include "os/Secrets.h"

namespace ruvo::os {

using bridge::Answer;

void saveSecret(platform::SecretStore &store, const QString &key, const QString &value, bridge::Reply reply)
{
    store.write(key, value, [reply = std::move(reply)](Result<void> written) {
        // The store's own error text is dropped here, and the caller gets only the fixed message.
        reply(written ? Answer::result() : Answer::failure(QStringLiteral("写入系统凭据库失败")));
    });
}

void getSecret(platform::SecretStore &store, const QString &key, bridge::Reply reply)
{
    store.read(key, [reply = std::move(reply)](Result<std::optional<QString>> read) {
        // The three outcomes stay distinct: a store error carries the store's text, an absent
        // entry answers with no value, and a found entry is unwrapped from both Result and
        // optional.
        if (!read)
            reply(Answer::failure(QStringLiteral("读取系统凭据库失败: %1").arg(read.error())));
        else if (!read->has_value())
            reply(Answer::result());
        else
            reply(Answer::result(**read));
    });
}

void removeSecret(platform::SecretStore &store, const QString &key, bridge::Reply reply)
{
    // The store's outcome is never looked at, so a failed removal answers the same as a successful
    // one.
    store.remove(key, [reply = std::move(reply)](Result<void>) { reply(Answer::result()); });
}

} // namespace ruvo::os
