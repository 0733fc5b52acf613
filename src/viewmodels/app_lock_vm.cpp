#include "viewmodels/app_lock_vm.h"

#include <QPointer>
#include <functional>

#include "services/app_lock.h"

namespace {

QCoro::Task<void> readInitial(QPointer<AppLockVM> self, AppLock& lock,
                              std::function<void(bool)> apply) {
    const bool on = co_await lock.isEnabled();
    if (self) apply(on);
}

}  // namespace

AppLockVM::AppLockVM(AppLock& lock, QObject* parent) : QObject(parent), m_lock(lock) {
    readInitial(QPointer(this), m_lock, [this](bool on) {
        if (!m_settled) publish(on);
    });
}

void AppLockVM::publish(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    Q_EMIT stateChanged();
}

QString AppLockVM::wrongPinText(int remaining) {
    return QString::fromUtf8("Sai mã PIN, còn %1 lần thử").arg(remaining);
}

QCoro::Task<bool> AppLockVM::setPin(QString pin) {
    QPointer self(this);
    const bool stored = co_await m_lock.setPin(pin);
    if (!self) co_return stored;
    m_settled = true;
    if (stored) publish(true);
    co_return stored;
}

QCoro::QmlTask AppLockVM::storePin(const QString& pin) {
    return setPin(pin);
}

QCoro::Task<void> AppLockVM::disable() {
    QPointer self(this);
    co_await m_lock.clear();
    if (!self) co_return;
    m_settled = true;
    publish(false);
}

QCoro::QmlTask AppLockVM::turnOff() {
    return disable();
}

QCoro::QmlTask AppLockVM::verify(const QString& pin) {
    return m_lock.verify(pin);
}

QCoro::Task<QVariantMap> AppLockVM::unlock(QString pin) {
    const bool right = co_await m_lock.verify(pin);
    if (right) {
        co_await m_lock.resetFailedAttempts();
        co_return QVariantMap{{QStringLiteral("ok"), true}};
    }
    const int failures = co_await m_lock.addFailedAttempt();
    const int remaining = AppLock::kMaxFailedAttempts - failures;
    if (remaining > 0) co_return QVariantMap{{QStringLiteral("error"), wrongPinText(remaining)}};
    co_return QVariantMap{{QStringLiteral("signOut"), true}};
}

QCoro::QmlTask AppLockVM::tryUnlock(const QString& pin) {
    return unlock(pin);
}
