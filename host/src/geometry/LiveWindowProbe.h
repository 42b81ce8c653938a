#pragma once
// Keeps a WindowProbe's snapshot of one page window current, from the window's own events on
// the event thread (moves, resizes, show, hide, a new native window, another screen).
#include "geometry/WindowProbe.h"

#include <QObject>
#include <QPointer>

namespace ruvo::app {
class PageWindow;
}

namespace ruvo::geometry {

class LiveWindowProbe : public QObject, public StoredWindowProbe {
    Q_OBJECT
public:
    // Create on the event thread. A null or destroyed window reads as missing.
    explicit LiveWindowProbe(app::PageWindow *window, QObject *parent = nullptr);

    // Reads the window again (event thread only).
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchHandle();

    QPointer<app::PageWindow> m_window;
    QPointer<QObject> m_watchedHandle;
};

} // namespace ruvo::geometry
