#pragma once
// A locked keyring hides its entries from lookups, so "no such entry" from the credential
// store may mean "there is one, but it is locked". This asks the Secret Service itself.
#include <QString>
#include <functional>

namespace ruvo::platform {

// Calls `done(true)` when an entry of `service` named `key` exists in a locked collection;
// `done(false)` when none does or the Secret Service cannot be asked. Answers on the event
// thread, later.
void findLockedSecret(const QString &service, const QString &key, std::function<void(bool locked)> done);

} // namespace ruvo::platform
