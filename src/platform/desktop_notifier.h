#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

// Desktop notifications through the session's notification service (org.freedesktop.Notifications
// over D-Bus). A click on a notification runs the action given when it was shown.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

    explicit DesktopNotifier(QObject* parent = nullptr);

    // Asks the service to show it; false when there is no session bus to ask. `shown` tells
    // whether the service took it.
    bool show(const QString& title, const QString& body, std::function<void()> onClick);

Q_SIGNALS:
    void shown(bool ok);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    QHash<uint, std::function<void()>> m_clicks;
    bool m_listening = false;
};
