#pragma once
// A named thread running one monitor loop. The product never stops its monitors; the stop
// exists so that tests and the process's own end can join the thread instead of leaving it
// running while the objects it uses are destroyed.
//
// A std::thread rather than a QThread: QThread::wait() returns before the thread has run its
// last clean-up (thread-local data, the allocator's per-thread cache), and deleting the QThread
// then races with that clean-up; it corrupted the heap now and then at exit. join() returns
// only once the thread is gone.
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ruvo::monitors {

class MonitorThread {
public:
    using Body = std::function<void(MonitorThread &)>;

    // Starts the thread. `name` becomes the system's thread name (at most 15 bytes on Linux),
    // so that tools and the benchmark can find the thread.
    MonitorThread(const QString &name, Body body);
    ~MonitorThread(); // asks the loop to stop and joins it
    MonitorThread(const MonitorThread &) = delete;
    MonitorThread &operator=(const MonitorThread &) = delete;

    // Sleeps; false as soon as a stop was asked for (the loop then returns).
    bool sleepFor(std::chrono::milliseconds duration);
    void requestStop();

private:
    Body m_body;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread; // last: started once everything above exists
};

} // namespace ruvo::monitors
