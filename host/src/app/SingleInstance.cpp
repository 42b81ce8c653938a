#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace ruvo::app {

static constexpr auto kName = "com.ruvo.pet";

SingleInstance::SingleInstance(QObject *parent) : QObject(parent)
{
    // The runtime folder is private to the user, so the lock is per user.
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
                if (peer->readAll().contains("wake"))
                    emit secondLaunch();
                peer->disconnectFromServer();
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

bool SingleInstance::signalRunningInstance()
{
    const QString socket = QDir(m_folder).filePath(QString(kName) + ".sock");
    // The first instance may still be starting: give it a moment to listen.
    for (int attempt = 0; attempt < 40; ++attempt) {
        QLocalSocket peer;
        peer.connectToServer(socket);
        if (peer.waitForConnected(250)) {
            peer.write("wake\n");
            peer.waitForBytesWritten(1000);
            peer.waitForDisconnected(1000);
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

} // namespace ruvo::app
