/*
 * Runs one body on a std::thread that carries a system thread name, and gives it an interruptible
 * sleep. A mutex-guarded stop flag and a condition variable end sleepFor early once requestStop is
 * called. The destructor stops the body, then joins the thread.
 */
#include "monitors/MonitorThread.h"

#include <pthread.h>

namespace ruvo::monitors {

MonitorThread::MonitorThread(const QString &name, Body body) : m_body(std::move(body))
{
    const QByteArray systemName = name.toLatin1().left(15);
    m_thread = std::thread([this, systemName] {
        pthread_setname_np(pthread_self(), systemName.constData());
        if (m_body)
            m_body(*this);
    });
}

MonitorThread::~MonitorThread()
{
    requestStop();
    if (m_thread.joinable())
        m_thread.join();
}

bool MonitorThread::sleepFor(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, duration, [this] { return m_stop; });
}

void MonitorThread::requestStop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
}

} // namespace ruvo::monitors
