/*
 * Tests hold one FakeDesktopState through a shared_ptr and pass it to fakeDesktopFactory. Every
 * connection the factory opens reads and records through that same state, so a value a test sets
 * shows up on the monitor thread's next call. Every accessor, on the state and on the connection,
 * takes the state's single mutex.
 */
#pragma once
// A desktop the tests set by hand: idle time, last input, cursor, and a record of every
// click-through change. Safe to share between a test and a monitor thread.
#include "platform/DesktopInput.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <memory>

namespace ruvo::platform {

struct FakeDesktopState {
    // Mutable so that the const calls() can still lock it.
    mutable QMutex lock;
    std::optional<quint32> idle;
    std::optional<quint32> lastInput;
    std::optional<QPoint> cursor;
    bool shapeSucceeds = true;
    QList<QPair<quintptr, bool>> shapeCalls; // every call, successful or not
    // Only idleMs() raises this count; lastInputTick() reads leave it alone, so a test can see how
    // often idle time itself was polled.
    int idleReads = 0;

    void setIdle(std::optional<quint32> v) { QMutexLocker l(&lock); idle = v; }
    void setLastInput(std::optional<quint32> v) { QMutexLocker l(&lock); lastInput = v; }
    void setCursor(std::optional<QPoint> v) { QMutexLocker l(&lock); cursor = v; }
    void setShapeSucceeds(bool v) { QMutexLocker l(&lock); shapeSucceeds = v; }
    // Returns a copy made under the lock, so a test can inspect it while the monitor thread keeps
    // appending.
    QList<QPair<quintptr, bool>> calls() const { QMutexLocker l(&lock); return shapeCalls; }
};

// pointerButtonsDown() is not overridden, so this fake keeps the base answer of "cannot tell".
class FakeDesktopConnection final : public DesktopConnection {
public:
    explicit FakeDesktopConnection(std::shared_ptr<FakeDesktopState> state) : m_state(std::move(state)) {}

    std::optional<quint32> idleMs() override
    {
        QMutexLocker l(&m_state->lock);
        ++m_state->idleReads;
        return m_state->idle;
    }
    std::optional<quint32> lastInputTick() override { QMutexLocker l(&m_state->lock); return m_state->lastInput; }
    std::optional<QPoint> cursorPosition() override { QMutexLocker l(&m_state->lock); return m_state->cursor; }
    bool setMouseTransparent(quintptr window, bool transparent) override
    {
        QMutexLocker l(&m_state->lock);
        m_state->shapeCalls.append({window, transparent});
        return m_state->shapeSucceeds;
    }

private:
    std::shared_ptr<FakeDesktopState> m_state;
};

inline DesktopConnectionFactory fakeDesktopFactory(std::shared_ptr<FakeDesktopState> state)
{
    // The lambda holds its own copy of the shared_ptr, so each connection shares the state and
    // keeps it alive after the test drops its pointer.
    return [state] { return std::make_unique<FakeDesktopConnection>(state); };
}

} // namespace ruvo::platform
