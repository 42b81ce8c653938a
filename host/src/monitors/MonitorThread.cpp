#include "monitors/MonitorThread.h"

namespace ruvo::monitors {

MonitorThread::MonitorThread(const QString &name, Body body, QObject *parent) : QThread(parent), m_body(std::move(body))
{
    setObjectName(name); // QThread names the system thread after it when it starts
}

MonitorThread::~MonitorThread()
{
    requestStop();
    wait();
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

void MonitorThread::run()
{
    if (m_body)
        m_body(*this);
}

} // namespace ruvo::monitors
