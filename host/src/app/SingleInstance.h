#pragma once
// One running program per user: a lock file plus a local socket for the hand-over.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

namespace ruvo::app {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);

    enum class Claim { Primary, AlreadyRunning, Unavailable };

    // Primary: this process is the one instance and listens for later starts.
    // Unavailable: the lock or the socket could not be set up (see `problem`).
    Claim claim();
    QString problem() const { return m_problem; }
    // Tells the running instance that the program was started again.
    bool signalRunningInstance();

signals:
    void secondLaunch();

private:
    QString m_folder;
    QString m_problem;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace ruvo::app
