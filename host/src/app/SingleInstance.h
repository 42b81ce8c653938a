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

    // True when this process is the one instance; it then listens for later starts.
    bool claim();
    // Tells the running instance that the program was started again.
    bool signalRunningInstance();

signals:
    void secondLaunch();

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace ruvo::app
