#pragma once
// One top-level window showing one page of the app.
#include "app/WindowTable.h"

#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>

namespace ruvo::app {

// Keeps a view on the app's own origin: no navigation elsewhere, no new windows.
class AppPage : public QWebEnginePage {
    Q_OBJECT
public:
    AppPage(QWebEngineProfile *profile, QObject *parent);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    QUrl m_appUrl; // the app page the window last showed
};

// The right-click menu keeps only what edits text (undo, cut, copy, paste, select all): Reload,
// Back, Save page and the like would let a click undo the app's own state, such as its lock.
bool keepInContextMenu(QWebEnginePage::WebAction action);

class PageWindow : public QWebEngineView {
    Q_OBJECT
public:
    PageWindow(const WindowSpec &entry, QWebEngineProfile *profile);

    const WindowSpec &entry() const { return m_entry; }
    QString label() const { return m_entry.label; }

    // Runs instead of closing; unset means the close goes ahead.
    std::function<void()> onCloseRequest;
    // The new outer position in physical pixels.
    std::function<void(QPoint)> onMoved;

    QPoint outerPositionPhysical() const;
    // The client area's top-left corner.
    QPoint innerPositionPhysical() const;
    QSize outerSizePhysical() const;
    qreal scale() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    WindowSpec m_entry;
};

} // namespace ruvo::app
