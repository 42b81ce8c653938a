#include "app/PageWindow.h"

#include "app/AppScheme.h"
#include "app/ScreenPixels.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWindow>

namespace ruvo::app {

bool AppPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    if (isAppOrigin(url))
        return true;
    // The window itself never leaves the app: a blank or generated document in its place would
    // lose the host and could pose as one of our pages. Frames inside a page may show them.
    if (isMainFrame)
        return false;
    return url.scheme() == QLatin1String("data") || url.scheme() == QLatin1String("blob")
           || url.toString() == QLatin1String("about:blank");
}

AppPage::AppPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    // The engine commits "about:blank" and "about:srcdoc" in the window without asking
    // acceptNavigationRequest. Such a window shows nothing and has lost its page: it gets its
    // page back.
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        if (isAppOrigin(url))
            m_appUrl = url;
        else if (!url.isEmpty() && m_appUrl.isValid())
            setUrl(m_appUrl);
    });
    // Desktop notifications are the app's own reminders: granted to its pages, to nobody else.
    // Other requests keep the engine's default: never granted.
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl &origin, Feature feature) {
        if (feature == Notifications)
            setFeaturePermission(origin, feature, isAppOrigin(origin) ? PermissionGrantedByUser : PermissionDeniedByUser);
    });
}

QWebEnginePage *AppPage::createWindow(WebWindowType) { return nullptr; }

PageWindow::PageWindow(const WindowSpec &entry, QWebEngineProfile *profile) : m_entry(entry)
{
    setPage(new AppPage(profile, this));
    setWindowTitle(entry.title);

    Qt::WindowFlags flags = Qt::Window;
    if (!entry.decorations)
        flags |= Qt::FramelessWindowHint;
    if (entry.alwaysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    if (!entry.focusable)
        flags |= Qt::WindowDoesNotAcceptFocus;
    setWindowFlags(flags);

    if (entry.transparent) {
        setAttribute(Qt::WA_TranslucentBackground);
        page()->setBackgroundColor(Qt::transparent);
    }
    if (entry.resizable) {
        resize(entry.size);
        if (!entry.minSize.isEmpty())
            setMinimumSize(entry.minSize);
    } else {
        setFixedSize(entry.size);
    }
}

QPoint PageWindow::outerPositionPhysical() const { return toPhysical(frameGeometry().topLeft(), screen()); }

QPoint PageWindow::innerPositionPhysical() const { return toPhysical(geometry().topLeft(), screen()); }

QSize PageWindow::outerSizePhysical() const
{
    const QSize s = frameGeometry().size();
    return QSize(qRound(s.width() * scale()), qRound(s.height() * scale()));
}

qreal PageWindow::scale() const
{
    const QWindow *handle = windowHandle();
    return handle ? handle->devicePixelRatio() : devicePixelRatioF();
}

void PageWindow::closeEvent(QCloseEvent *event)
{
    if (onCloseRequest) {
        event->ignore();
        onCloseRequest();
        return;
    }
    QWebEngineView::closeEvent(event);
}

bool keepInContextMenu(QWebEnginePage::WebAction action)
{
    switch (action) {
    case QWebEnginePage::Undo:
    case QWebEnginePage::Redo:
    case QWebEnginePage::Cut:
    case QWebEnginePage::Copy:
    case QWebEnginePage::Paste:
    case QWebEnginePage::PasteAndMatchStyle:
    case QWebEnginePage::SelectAll:
        return true;
    default:
        return false;
    }
}

void PageWindow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    for (QAction *action : menu->actions()) {
        bool keep = false;
        for (int i = 0; i < QWebEnginePage::WebActionCount && !keep; ++i) {
            const auto webAction = static_cast<QWebEnginePage::WebAction>(i);
            keep = keepInContextMenu(webAction) && action == pageAction(webAction);
        }
        if (!keep)
            menu->removeAction(action);
    }
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    menu->popup(event->globalPos());
}

void PageWindow::moveEvent(QMoveEvent *event)
{
    QWebEngineView::moveEvent(event);
    if (onMoved)
        onMoved(outerPositionPhysical());
}

} // namespace ruvo::app
