#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class SecureStore;
class AppSession;

// The four-digit PIN that guards an open session. Only a salted, slow digest of the PIN is kept,
// in the secure store, together with the count of consecutive wrong PINs on the lock screen.
// A record made for another user, or of a broken form, counts as no lock.
class AppLock {
public:
    static inline const QString kPinKey = QStringLiteral("appLockPin");
    static inline const QString kFailedAttemptsKey = QStringLiteral("appLockFailedAttempts");
    static constexpr int kPinLength = 4;
    static constexpr int kMaxFailedAttempts = 4;

    AppLock(SecureStore& secure, AppSession& session);

    QCoro::Task<bool> isEnabled();
    // False when the lock is off or the PIN is not four digits.
    QCoro::Task<bool> verify(QString pin);
    // New salt; stores the record and resets the failed attempts. False for a PIN that is not
    // four digits or a store that refuses the write.
    QCoro::Task<bool> setPin(QString pin);
    QCoro::Task<void> clear();
    // The stored count plus one, stored; an unreadable count counts as 0.
    QCoro::Task<int> addFailedAttempt();
    QCoro::Task<void> resetFailedAttempts();

    static bool isWellFormedPin(const QString& pin);
    // The digest of the PIN for a salt (lower-case hexadecimal); slow on purpose.
    static QString _digest(const QString& salt, const QString& pin);

private:
    struct Record {
        QString salt;
        QString digest;
    };
    QCoro::Task<std::optional<Record>> ownRecord();

    SecureStore& m_secure;
    AppSession& m_session;
};
