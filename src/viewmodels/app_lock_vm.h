#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>

class AppLock;

// Whether the app lock is on, for the screens that show it, and the lock screen's unlock step.
class AppLockVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY stateChanged)

public:
    explicit AppLockVM(AppLock& lock, QObject* parent = nullptr);

    bool enabled() const { return m_enabled; }

    // Store the PIN and turn the lock on; answers whether it was stored.
    QCoro::Task<bool> setPin(QString pin);
    Q_INVOKABLE QCoro::QmlTask storePin(const QString& pin);
    // Turn the lock off.
    QCoro::Task<void> disable();
    Q_INVOKABLE QCoro::QmlTask turnOff();
    // A PIN check that counts nothing (the profile dialogs).
    Q_INVOKABLE QCoro::QmlTask verify(const QString& pin);

    // The lock screen's check of a PIN: {"ok"} when right (the failed attempts are reset),
    // otherwise {"error"} with the tries left, or {"signOut"} after the last allowed try.
    QCoro::Task<QVariantMap> unlock(QString pin);
    Q_INVOKABLE QCoro::QmlTask tryUnlock(const QString& pin);

    static QString wrongPinText(int remaining);

Q_SIGNALS:
    void stateChanged();

private:
    void publish(bool enabled);

    AppLock& m_lock;
    bool m_enabled = false;
    // Set once the owner changed the state itself: a late first answer must not undo it.
    bool m_settled = false;
};
