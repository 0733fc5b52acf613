#include "platform/credential_store_watcher.h"

#ifdef Q_OS_LINUX
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#endif

CredentialStoreWatcher::CredentialStoreWatcher(QObject* parent) : QObject(parent) {
#ifdef Q_OS_LINUX
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    auto* watcher = new QDBusServiceWatcher(this);
    watcher->setConnection(bus);
    watcher->setWatchMode(QDBusServiceWatcher::WatchForRegistration);
    // The Secret Service, and the wallets of the KDE desktop.
    watcher->setWatchedServices({QStringLiteral("org.freedesktop.secrets"),
                                 QStringLiteral("org.kde.kwalletd5"),
                                 QStringLiteral("org.kde.kwalletd6")});
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &CredentialStoreWatcher::storeAppeared);
#endif
}
