#pragma once
// Where the host keeps its files: an explicit variable, a development checkout, a portable
// install, or the per-user default, in that order.
#include "common/Result.h"
#include <QString>
#include <optional>

namespace ruvo::datadir {

inline constexpr auto kAppId = "com.ruvo.pet";

// What the rules look at, gathered once so that tests can set every part of it.
struct Environment {
    std::optional<QString> dataDirVariable; // RUVO_DATA_DIR as given, untrimmed
    QString programDir;                     // folder of the running program file
    QString xdgDataHome;                    // XDG_DATA_HOME as given, may be empty
    QString home;                           // the user's home folder, may be empty
};

Environment currentEnvironment();

// The override alone (variable, checkout, portable); creates nothing.
std::optional<QString> resolveOverride(const Environment &env);

// The folder the rules select, without creating it.
Result<QString> resolve(const Environment &env);

// The folder the rules select, created with every missing parent.
Result<QString> resolveAndCreate(const Environment &env);

// Shorthand used by commands: the current environment, created.
Result<QString> ensureDataDir();

} // namespace ruvo::datadir
