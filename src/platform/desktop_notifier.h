#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class NotificationTray;

// Desktop notifications through the session's notification service (org.freedesktop.Notifications
// over D-Bus) where it answers, else as a message of the tray icon (Windows, or a session without
// the service). A click on a notification runs the action given when it was shown.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

    // `tray` carries the notifications the service does not take; may be null.
    explicit DesktopNotifier(NotificationTray* tray, QObject* parent = nullptr);

    // Asks the service to show it, and the tray when the service is missing or refuses.
    // `shown` tells whether either took it.
    void show(const QString& title, const QString& body, std::function<void()> onClick);

Q_SIGNALS:
    void shown(bool ok);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    void showOnTray(const QString& title, const QString& body, std::function<void()> onClick);

    NotificationTray* m_tray;
    QHash<uint, std::function<void()>> m_clicks;
    bool m_listening = false;
};
