#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace ruvo::app {

static constexpr auto kName = "com.ruvo.pet";

static constexpr auto kWake = "wake";
static constexpr auto kAnswer = "ok";

SingleInstance::SingleInstance(QObject *parent, QString folder) : QObject(parent), m_folder(std::move(folder))
{
    // The runtime folder is private to the user, so the lock is per user.
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (m_folder.isEmpty())
        m_folder = QDir::tempPath();
    QDir().mkpath(m_folder);
}

SingleInstance::Claim SingleInstance::claim()
{
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(QString(kName) + ".lock"));
    m_lock->setStaleLockTime(0); // a lock whose process is gone is stale at once
    if (!m_lock->tryLock(100)) {
        if (m_lock->error() == QLockFile::LockFailedError)
            return Claim::AlreadyRunning;
        m_problem = QStringLiteral("无法创建单实例锁 %1").arg(QDir(m_folder).filePath(QString(kName) + ".lock"));
        return Claim::Unavailable;
    }
    const QString socket = QDir(m_folder).filePath(QString(kName) + ".sock");
    QLocalServer::removeServer(socket); // left behind by a killed instance; we hold the lock
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                while (peer->canReadLine()) {
                    if (peer->readLine().trimmed() != kWake)
                        continue;
                    emit secondLaunch();
                    // The answer tells the later start that a living instance took over.
                    peer->write(QByteArray(kAnswer) + '\n');
                    peer->disconnectFromServer(); // after the answer is written
                    return;
                }
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    if (!m_server.listen(socket)) {
        m_problem = QStringLiteral("无法监听单实例通道 %1: %2").arg(socket, m_server.errorString());
        return Claim::Unavailable;
    }
    return Claim::Primary;
}

SingleInstance::Wake SingleInstance::signalRunningInstance(int answerTimeoutMs)
{
    const QString socket = QDir(m_folder).filePath(QString(kName) + ".sock");
    // The first instance may still be starting: give it a moment to listen.
    for (int attempt = 0; attempt < 40; ++attempt) {
        QLocalSocket peer;
        peer.connectToServer(socket);
        if (!peer.waitForConnected(250)) {
            QThread::msleep(100);
            continue;
        }
        // A stopped or hung instance still has its socket accepted by the system and our
        // words buffered: only its answer shows that it is alive.
        peer.write(QByteArray(kWake) + '\n');
        const QDeadlineTimer deadline(answerTimeoutMs);
        while (!peer.canReadLine() && !deadline.hasExpired()) {
            if (!peer.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))
                && peer.state() != QLocalSocket::ConnectedState)
                break; // gone without a word
        }
        return peer.canReadLine() && peer.readLine().trimmed() == kAnswer ? Wake::Answered : Wake::NotAnswering;
    }
    return Wake::Unreachable;
}

} // namespace ruvo::app
