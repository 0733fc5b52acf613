#include "platform/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUuid>
#include <QVariantMap>

#include "platform/notification_tray.h"

DesktopNotifier::DesktopNotifier(NotificationTray* tray, QObject* parent)
    : QObject(parent), m_tray(tray) {}

void DesktopNotifier::showOnTray(const QString& title, const QString& body,
                                 std::function<void()> onClick) {
    Q_EMIT shown(m_tray && m_tray->showMessage(title, body, std::move(onClick)));
}

void DesktopNotifier::show(const QString& title, const QString& body,
                           std::function<void()> onClick) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        showOnTray(title, body, std::move(onClick));
        return;
    }
    if (!m_listening) {
        const QString service = QLatin1String(kService);
        const QString path = QLatin1String(kPath);
        bus.connect(service, path, service, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString)));
        bus.connect(service, path, service, QStringLiteral("NotificationClosed"), this,
                    SLOT(onClosed(uint, uint)));
        m_listening = true;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                       QLatin1String(kService), QStringLiteral("Notify"));
    QVariantMap hints;
    // Each notification stands alone: a fresh identity, never merged with an earlier one.
    hints.insert(QStringLiteral("x-korvi-id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("korvichat"));
    call << QStringLiteral("Korvi Chat") << uint(0) << QString() << title << body
         << QStringList{QStringLiteral("default"), QStringLiteral("Mở")} << hints << int(-1);
    // Asynchronous: a slow or stuck service never holds up the window. Asking is also how its
    // absence is learnt, since a service may be started by the bus on the first call.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, title, body, click = std::move(onClick)](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<uint> reply = *w;
                w->deleteLater();
                if (!reply.isValid()) {
                    showOnTray(title, body, click);
                    return;
                }
                if (click) m_clicks.insert(reply.value(), click);
                Q_EMIT shown(true);
            });
}

void DesktopNotifier::onActionInvoked(uint id, const QString& action) {
    if (action != QLatin1String("default")) return;
    const std::function<void()> click = m_clicks.take(id);
    if (click) click();
}

void DesktopNotifier::onClosed(uint id, uint) {
    // The click arrives before the close; a closed notification can no longer be clicked.
    m_clicks.remove(id);
}
