#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMenu;
class QSystemTrayIcon;

// The client's icon in the system tray: the unread count in its tooltip, a click brings the
// window back, and it carries the notifications where the desktop has no notification service
// (Windows, and Linux sessions without one). A click on such a message runs the action given
// with it; the tray shows one message at a time, so only the latest one's action is kept.
// Needs a widgets application; without one there is no icon and nothing is shown.
class NotificationTray : public QObject {
    Q_OBJECT

public:
    explicit NotificationTray(QObject* parent = nullptr);
    ~NotificationTray() override;

    static QString toolTipFor(int count);

    QSystemTrayIcon* icon() const { return m_icon; }
    // The icon's menu: "Mở" and "Thoát".
    QMenu* menu() const { return m_menu; }
    // The desktop shows tray icons: the window may hide into it.
    bool isAvailable() const;
    void setUnreadCount(int count);
    // False when there is no icon to show it on.
    bool showMessage(const QString& title, const QString& body, std::function<void()> onClick);

Q_SIGNALS:
    void restoreRequested();
    void quitRequested();
    void messageShown(const QString& title, const QString& body);

private:
    void onMessageClicked();

    QSystemTrayIcon* m_icon = nullptr;
    QMenu* m_menu = nullptr;
    std::function<void()> m_click;
};
