#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "platform/desktop_notifier.h"

// A stand-in for the session's notification service, registered on the private bus the test
// runs on for as long as it lives.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        QString app, title, body;
        QStringList actions;
    };
    QList<Shown> shown;
    uint nextId = 41;

    bool registerOnBus() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        m_registered = bus.registerObject(QLatin1String(DesktopNotifier::kPath), this,
                                          QDBusConnection::ExportAllSlots) &&
                       bus.registerService(QLatin1String(DesktopNotifier::kService));
        return m_registered;
    }
    ~FakeNotifications() override {
        if (!m_registered) return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QLatin1String(DesktopNotifier::kService));
        bus.unregisterObject(QLatin1String(DesktopNotifier::kPath));
    }

    // What the service sends when the user clicks the notification `id`.
    static void click(uint id) {
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(DesktopNotifier::kPath),
                                                         QLatin1String(DesktopNotifier::kService),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        QDBusConnection::sessionBus().send(signal);
    }

public Q_SLOTS:
    uint Notify(const QString& app, uint, const QString&, const QString& title, const QString& body,
                const QStringList& actions, const QVariantMap&, int) {
        shown.append({app, title, body, actions});
        return ++nextId;
    }

private:
    bool m_registered = false;
};
