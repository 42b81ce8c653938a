#pragma once
// The windows by label and the window operations other parts use by name.
#include "app/PageWindow.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>

class QScreen;

namespace ruvo::platform {
class WindowSystem;
}

namespace ruvo::app {

class WindowSet : public QObject {
    Q_OBJECT
public:
    explicit WindowSet(platform::WindowSystem &windowSystem, QObject *parent = nullptr);

    void add(PageWindow *window);
    PageWindow *find(const QString &label) const;
    QList<PageWindow *> all() const;

    // Every operation skips a missing window and ignores the outcome of each step.
    void raiseTopmost(const QString &label);
    void showControlCenter();
    void hideCompletely(const QString &label);
    // Centred on the primary monitor (physical pixels), or left to Qt without one.
    void centreOnPrimary(const QString &label);
    // The set-up placement of the pet at the bottom-right of the primary monitor.
    void placePetAtCorner();
    // Shows a window the way it was first shown: frameless windows skip the task bar again.
    void show(PageWindow *window);

    platform::WindowSystem &windowSystem() { return m_windowSystem; }

private:
    platform::WindowSystem &m_windowSystem;
    QHash<QString, QPointer<PageWindow>> m_windows;
    QList<QString> m_order;
};

// Pure placement rules, in physical pixels.
QPoint petCornerPosition(const QRect &monitor, qreal scale, const QSize &outer);
QPoint centredPosition(const QRect &monitor, const QSize &outer);

} // namespace ruvo::app
