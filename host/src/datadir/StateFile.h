#pragma once
// "state.json": the sealed per-account records the pages mirror into the data directory.
#include "common/Result.h"
#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace ruvo::state {

struct PersistedState {
    quint32 version = 1;
    QJsonValue kv;
};

// Reads the record from JSON text; the error is the reader's own message.
Result<PersistedState> parse(const QByteArray &text);

// {version, kv} as pretty JSON with two spaces per level, UTF-8, no byte-order mark.
QByteArray serialize(const PersistedState &state);

// The command behaviours, given the resolved data directory.
Result<PersistedState> load(const QString &dataDir);
Result<void> save(const QString &dataDir, const QJsonValue &kv);

} // namespace ruvo::state
