#pragma once
// The system credential store. Every call answers later, on the event thread, exactly once;
// calls are carried out in the order they were made.
#include "common/Result.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace ruvo::platform {

class SecretStore {
public:
    using Written = std::function<void(Result<void>)>;
    // The text; nothing when the entry does not exist; an error when the store cannot be read.
    using Read = std::function<void(Result<std::optional<QString>>)>;
    using Removed = std::function<void(Result<void>)>;

    virtual ~SecretStore() = default;
    virtual void write(const QString &key, const QString &value, Written done) = 0;
    virtual void read(const QString &key, Read done) = 0;
    virtual void remove(const QString &key, Removed done) = 0;
};

// Entries named "‹service›/‹key›" in the user's credential store.
std::unique_ptr<SecretStore> createSecretStore(const QString &service);

} // namespace ruvo::platform
