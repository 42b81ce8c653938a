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
    // `folder` holds the lock and the socket; empty means the user's runtime folder.
    explicit SingleInstance(QObject *parent = nullptr, QString folder = {});

    enum class Claim { Primary, AlreadyRunning, Unavailable };

    // Primary: this process is the one instance and listens for later starts.
    // Unavailable: the lock or the socket could not be set up (see `problem`).
    Claim claim();
    QString problem() const { return m_problem; }

    // How long a later start waits for the running instance to answer its wake.
    static constexpr int kAnswerTimeoutMs = 5000;

    enum class Wake {
        Answered,     // the running instance took the wake and said so
        NotAnswering, // it accepted the connection but never answered (stopped or hung)
        Unreachable,  // nobody listens on the socket
    };
    // Tells the running instance that the program was started again.
    Wake signalRunningInstance(int answerTimeoutMs = kAnswerTimeoutMs);

signals:
    void secondLaunch();

private:
    QString m_folder;
    QString m_problem;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace ruvo::app
