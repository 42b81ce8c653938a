// The credential store through QtKeychain: the Secret Service on Linux (GNOME Keyring,
// KWallet), the Credential Manager on Windows. QtKeychain queues its jobs and runs them one
// after another, so they act in call order; an answer of "no such entry" comes a moment later
// than the others, after one more question to the Secret Service.
#include "platform/SecretStore.h"
#include "platform/linux/SecretServiceLocks.h"

#include <qt6keychain/keychain.h>

namespace ruvo::platform {
namespace {

QString describe(const QKeychain::Job &job)
{
    const QString text = job.errorString();
    return text.isEmpty() ? QStringLiteral("错误码 %1").arg(int(job.error())) : text;
}

class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service) : m_service(std::move(service)) {}

    void write(const QString &key, const QString &value, Written done) override
    {
        auto *job = new QKeychain::WritePasswordJob(m_service);
        prepare(job, key);
        job->setBinaryData(value.toUtf8());
        QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job *j) {
            done(j->error() == QKeychain::NoError ? Result<void>() : Result<void>(fail(describe(*j))));
        });
        job->start();
    }

    void read(const QString &key, Read done) override
    {
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        prepare(job, key);
        QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done), service = m_service, key](QKeychain::Job *j) {
            auto *reader = static_cast<QKeychain::ReadPasswordJob *>(j);
            switch (reader->error()) {
            case QKeychain::NoError:
                // Invalid UTF-8 becomes the replacement character.
                done(std::optional<QString>(QString::fromUtf8(reader->binaryData())));
                break;
            case QKeychain::EntryNotFound:
                // A caller that takes "missing" for real makes a new key and loses what the old
                // one sealed, so a locked entry must not read as missing.
                findLockedSecret(service, key, [done](bool locked) {
                    if (locked)
                        done(fail(QStringLiteral("凭据库已锁定，请先解锁")));
                    else
                        done(std::optional<QString>());
                });
                break;
            default:
                done(fail(describe(*reader)));
            }
        });
        job->start();
    }

    void remove(const QString &key, Removed done) override
    {
        auto *job = new QKeychain::DeletePasswordJob(m_service);
        prepare(job, key);
        QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job *j) {
            done(j->error() == QKeychain::NoError ? Result<void>() : Result<void>(fail(describe(*j))));
        });
        job->start();
    }

private:
    void prepare(QKeychain::Job *job, const QString &key)
    {
        job->setKey(key);
        job->setAutoDelete(true);
        // Never fall back to a plain-text file when no credential store answers.
        job->setInsecureFallback(false);
    }

    QString m_service;
};

} // namespace

std::unique_ptr<SecretStore> createSecretStore(const QString &service)
{
    return std::make_unique<KeychainSecretStore>(service);
}

} // namespace ruvo::platform
