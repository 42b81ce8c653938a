#pragma once
// The secret commands' answers over the credential store ("RuvoPet/‹key›" entries).
#include "bridge/Answer.h"
#include "platform/SecretStore.h"

namespace ruvo::os {

inline const QString SecretService = QStringLiteral("RuvoPet");

// null, or "写入系统凭据库失败".
void saveSecret(platform::SecretStore &store, const QString &key, const QString &value, bridge::Reply reply);
// The text; null only when the entry does not exist; "读取系统凭据库失败: ‹error›" when the
// store cannot be read, so that a caller never mistakes an unreadable store for a missing key.
void getSecret(platform::SecretStore &store, const QString &key, bridge::Reply reply);
// null in every case.
void removeSecret(platform::SecretStore &store, const QString &key, bridge::Reply reply);

} // namespace ruvo::os
