#include "services/app_lock.h"

#include <QCoro/QCoroFuture>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "platform/secure_store.h"
#include "services/session.h"

namespace {

// PBKDF2 rounds: a guessed PIN costs a noticeable fraction of a second to test.
constexpr int kDigestRounds = 100'000;
constexpr int kSaltBytes = 16;

QString newSalt() {
    QByteArray bytes(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          kSaltBytes / int(sizeof(quint32)));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

bool sameText(const QString& a, const QString& b) {
    // Every character is compared, so the time taken tells nothing about a near match.
    if (a.size() != b.size()) return false;
    ushort diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= a.at(i).unicode() ^ b.at(i).unicode();
    return diff == 0;
}

QCoro::Task<QString> digestOffThread(QString salt, QString pin) {
    QFuture<QString> work = QtConcurrent::run([salt, pin] { return AppLock::_digest(salt, pin); });
    const QString digest = co_await work;
    co_return digest;
}

}  // namespace

AppLock::AppLock(SecureStore& secure, AppSession& session) : m_secure(secure), m_session(session) {}

bool AppLock::isWellFormedPin(const QString& pin) {
    if (pin.size() != kPinLength) return false;
    return std::all_of(pin.begin(), pin.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString AppLock::_digest(const QString& salt, const QString& pin) {
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, pin.toUtf8(), salt.toUtf8(), kDigestRounds, 32);
    return QString::fromLatin1(key.toHex());
}

QCoro::Task<std::optional<AppLock::Record>> AppLock::ownRecord() {
    const QString userId = m_session.userId();
    const std::optional<QString> stored = co_await m_secure.read(kPinKey);
    if (!stored || userId.isEmpty()) co_return std::nullopt;
    const QStringList parts = stored->split(u':');
    if (parts.size() != 3 || parts[0] != userId || parts[1].isEmpty() || parts[2].isEmpty())
        co_return std::nullopt;
    co_return Record{parts[1], parts[2]};
}

QCoro::Task<bool> AppLock::isEnabled() {
    const std::optional<Record> record = co_await ownRecord();
    co_return record.has_value();
}

QCoro::Task<bool> AppLock::verify(QString pin) {
    const std::optional<Record> record = co_await ownRecord();
    if (!record || !isWellFormedPin(pin)) co_return false;
    const QString digest = co_await digestOffThread(record->salt, pin);
    co_return sameText(digest, record->digest);
}

QCoro::Task<bool> AppLock::setPin(QString pin) {
    const QString userId = m_session.userId();
    if (!isWellFormedPin(pin) || userId.isEmpty()) co_return false;
    const QString salt = newSalt();
    const QString digest = co_await digestOffThread(salt, pin);
    const QString record = userId + u':' + salt + u':' + digest;
    const bool stored = co_await m_secure.write(kPinKey, record);
    co_await resetFailedAttempts();
    co_return stored;
}

QCoro::Task<void> AppLock::clear() {
    co_await m_secure.remove(kPinKey);
    co_await resetFailedAttempts();
}

QCoro::Task<int> AppLock::addFailedAttempt() {
    const std::optional<QString> stored = co_await m_secure.read(kFailedAttemptsKey);
    bool ok = false;
    int count = stored ? stored->toInt(&ok) : 0;
    if (!ok || count < 0) count = 0;
    ++count;
    const QString text = QString::number(count);
    co_await m_secure.write(kFailedAttemptsKey, text);
    co_return count;
}

QCoro::Task<void> AppLock::resetFailedAttempts() {
    co_await m_secure.remove(kFailedAttemptsKey);
}
