#pragma once
// The notification-area icon and its menu.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace ruvo::tray {

struct TrayItem {
    QString id; // empty: a separator
    QString text;
};

// The menu from top to bottom. The texts name the default keys even after the user has
// chosen others.
const QList<TrayItem> &trayItems();

class TrayMenu : public QObject {
    Q_OBJECT
public:
    // `onItem` receives the id of the chosen entry; a left click on the icon counts as "toggle".
    explicit TrayMenu(std::function<void(const QString &id)> onItem, QObject *parent = nullptr);
    ~TrayMenu() override;

    void show();
    bool isVisible() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(const QString &)> m_onItem;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_icon = nullptr;
};

} // namespace ruvo::tray
