#include "platform/notification_tray.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

NotificationTray::NotificationTray(QObject* parent) : QObject(parent) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    m_icon = new QSystemTrayIcon(QIcon(QStringLiteral(":/KorviChat/assets/logo.png")), this);
    m_icon->setToolTip(toolTipFor(0));
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    Q_EMIT restoreRequested();
            });
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, &NotificationTray::onMessageClicked);
    m_menu = new QMenu();
    m_menu->setAccessibleName(QStringLiteral("Korvi Chat"));
    QAction* open = m_menu->addAction(QStringLiteral("Mở"));
    open->setObjectName(QStringLiteral("trayOpen"));
    QAction* quit = m_menu->addAction(QStringLiteral("Thoát"));
    quit->setObjectName(QStringLiteral("trayQuit"));
    connect(open, &QAction::triggered, this, &NotificationTray::restoreRequested);
    connect(quit, &QAction::triggered, this, &NotificationTray::quitRequested);
    m_icon->setContextMenu(m_menu);
    m_icon->show();
}

NotificationTray::~NotificationTray() {
    delete m_menu;
}

bool NotificationTray::isAvailable() const {
    return m_icon && QSystemTrayIcon::isSystemTrayAvailable();
}

QString NotificationTray::toolTipFor(int count) {
    const QString name = QStringLiteral("Korvi Chat");
    return count < 1 ? name : name + QStringLiteral(" – %1 tin nhắn chưa đọc").arg(count);
}

void NotificationTray::setUnreadCount(int count) {
    if (m_icon) m_icon->setToolTip(toolTipFor(count));
}

bool NotificationTray::showMessage(const QString& title, const QString& body,
                                   std::function<void()> onClick) {
    if (!m_icon) return false;
    m_click = std::move(onClick);
    m_icon->showMessage(title, body, m_icon->icon());
    Q_EMIT messageShown(title, body);
    return true;
}

void NotificationTray::onMessageClicked() {
    // Taken, so a second click on the same balloon opens nothing twice.
    const std::function<void()> click = std::exchange(m_click, {});
    if (click) click();
    Q_EMIT restoreRequested();
}
