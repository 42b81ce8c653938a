#pragma once
// A named thread running one monitor loop. The product never stops its monitors; the stop
// exists so that tests and the process's own end can join the thread instead of leaving it
// running while the objects it uses are destroyed.
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace ruvo::monitors {

class MonitorThread : public QThread {
    Q_OBJECT
public:
    using Body = std::function<void(MonitorThread &)>;

    // `name` becomes the system's thread name (at most 15 bytes on Linux), so that tools and
    // the benchmark can find the thread.
    MonitorThread(const QString &name, Body body, QObject *parent = nullptr);
    ~MonitorThread() override;

    // Sleeps; false as soon as a stop was asked for (the loop then returns).
    bool sleepFor(std::chrono::milliseconds duration);
    void requestStop();

protected:
    void run() override;

private:
    Body m_body;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};

} // namespace ruvo::monitors
