#pragma once
// The custom skin store: the folder "skins" in the data directory, one sub-folder per skin id.
// Every import is prepared in a staging folder and only then put in place of the old skin,
// so a failed import leaves the installed skin of that id as it was.
#include "common/Result.h"
#include "skins/SkinPackage.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace ruvo::skins {

class SkinStore {
public:
    // `processId` names the staging folder, keeping two programs that share a data
    // directory apart.
    explicit SkinStore(QString dataDir, qint64 processId);

    QString folder() const;
    QString stagingFolder() const; // "_importing_<pid>"

    // Creates the store folder when it is missing.
    Result<void> ensureFolder() const;

    // Every readable package, by folder name; broken ones are left out.
    Result<QList<CustomSkinPackage>> list() const;

    // A folder, or a ".zip" file.
    Result<CustomSkinPackage> importPath(const QString &path) const;
    Result<CustomSkinPackage> importZip(const QByteArray &bytes) const;

    Result<void> remove(const QString &id) const;

private:
    QString backupFolder() const; // "_replacing_<pid>": the old skin while the new one moves in
    Result<CustomSkinPackage> install(const QString &id) const;

    QString m_dataDir;
    qint64 m_processId;
};

} // namespace ruvo::skins
