#include "tray/TrayMenu.h"

#include "app/WindowTable.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>

namespace ruvo::tray {

const QList<TrayItem> &trayItems()
{
    static const QList<TrayItem> items{
        {"toggle", QStringLiteral("显示 / 隐藏宠物 (Ctrl+Alt+H)")},
        {"quick", QStringLiteral("呼出 AI狗头军师 输入框 (Ctrl+Alt+J)")},
        {"settings", QStringLiteral("控制中心与全国榜单")},
        {"awakening", QStringLiteral("⚡ 重播砚川系统觉醒特效")},
        {"ot", QStringLiteral("开始 / 结束加班")},
        {{}, {}},
        {"quit", QStringLiteral("退出")},
    };
    return items;
}

TrayMenu::TrayMenu(std::function<void(const QString &)> onItem, QObject *parent)
    : QObject(parent), m_onItem(std::move(onItem)), m_menu(std::make_unique<QMenu>())
{
    for (const TrayItem &item : trayItems()) {
        if (item.id.isEmpty()) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(item.text);
        action->setObjectName(item.id);
        connect(action, &QAction::triggered, this, [this, id = item.id] { m_onItem(id); });
    }

    m_icon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    m_icon->setToolTip(QString::fromUtf8(app::kProductName));
    // The context menu opens on the right button only; a left click is the boss toggle.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Every left click toggles: the second click of a quick pair arrives as a double click.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            m_onItem(QStringLiteral("toggle"));
    });
    // A StatusNotifier host reports the click when it ends; Qt's XEmbed icon reports it when
    // the button goes down, so under an XEmbed tray the left button is handled here instead.
    qApp->installEventFilter(this);
}

bool TrayMenu::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // The XEmbed icon's own window; Qt gives it no public name.
    if (mouse->button() != Qt::LeftButton || qstrcmp(watched->metaObject()->className(), "QSystemTrayIconSys") != 0)
        return false;
    // A release away from the icon (the user dragged off it) is no click.
    if (type == QEvent::MouseButtonRelease && static_cast<QWidget *>(watched)->rect().contains(mouse->position().toPoint()))
        m_onItem(QStringLiteral("toggle"));
    return true; // the press never reaches Qt, so it reports no click of its own
}

TrayMenu::~TrayMenu()
{
    delete m_icon; // before the menu it points to
}

void TrayMenu::show() { m_icon->show(); }

bool TrayMenu::isVisible() const { return m_icon->isVisible(); }

} // namespace ruvo::tray
