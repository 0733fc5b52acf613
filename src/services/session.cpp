#include "services/session.h"

#include <QJsonDocument>
#include <QPointer>
#include <QStringDecoder>

#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "utils/log_categories.h"

namespace {
const QString kAccessToken = QString::fromUtf8("accessToken");
const QString kRefreshToken = QString::fromUtf8("refreshToken");
const QString kUserId = QString::fromUtf8("userId");
const QString kDisplayName = QString::fromUtf8("displayName");
const QString kAvatarUrl = QString::fromUtf8("avatarUrl");
constexpr qint64 kExpiryMarginSeconds = 60;

AppSession* g_current = nullptr;
}  // namespace

AppSession::AppSession(SecureStore& secure, Preferences& preferences, QObject* parent)
    : QObject(parent), m_secure(secure), m_preferences(preferences) {}

AppSession* AppSession::current() {
    return g_current;
}

void AppSession::setCurrent(AppSession* session) {
    g_current = session;
}

void AppSession::setTokens(const QString& accessToken, const QString& refreshToken) {
    m_accessToken = accessToken;
    m_refreshToken = refreshToken;
}

void AppSession::setIdentity(const QString& userId, const QString& displayName,
                             const QString& avatarUrl) {
    m_userId = userId;
    m_displayName = displayName;
    m_avatarUrl = avatarUrl;
    Q_EMIT changed();
}

std::optional<QJsonObject> AppSession::_tokenPayload(const QString& token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) return std::nullopt;
    QByteArray encoded = parts[1].toLatin1();
    if (parts[1].size() != encoded.size() || encoded.size() % 4 == 1) return std::nullopt;
    while (encoded.size() % 4 != 0) encoded.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError()) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

std::optional<QString> AppSession::usernameOf(const QString& token) {
    const auto payload = _tokenPayload(token);
    if (!payload) return std::nullopt;
    const QJsonValue name = payload->value(QString::fromUtf8("username"));
    if (!name.isString()) return std::nullopt;
    return name.toString();
}

bool AppSession::isAccessTokenExpired() const {
    const auto payload = _tokenPayload(m_accessToken);
    if (!payload) return true;
    const QJsonValue exp = payload->value(QString::fromUtf8("exp"));
    if (!exp.isDouble()) return true;
    const double seconds = exp.toDouble();
    // Whole seconds only; beyond the range of dates the token is as good as unreadable.
    if (seconds != double(qint64(seconds)) || qAbs(seconds) > 1e14) return true;
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    return qint64(seconds) < now.toSecsSinceEpoch() + kExpiryMarginSeconds;
}

QCoro::Task<void> AppSession::save() {
    QPointer<AppSession> self(this);
    if (m_accessToken != m_persistedAccessToken || m_refreshToken != m_persistedRefreshToken) {
        const QString access = m_accessToken;
        const QString refresh = m_refreshToken;
        const bool accessKept = co_await m_secure.write(kAccessToken, access);
        bool refreshKept = false;
        if (accessKept) refreshKept = co_await m_secure.write(kRefreshToken, refresh);
        if (!self) co_return;
        // Without a store the session lives in memory only; a later save tries again.
        if (refreshKept) {
            m_persistedAccessToken = access;
            m_persistedRefreshToken = refresh;
        }
    }
    m_preferences.setValue(kUserId, m_userId);
    m_preferences.setValue(kDisplayName, m_displayName);
    m_preferences.setValue(kAvatarUrl, m_avatarUrl);
}

QCoro::Task<bool> AppSession::restore() {
    QPointer<AppSession> self(this);
    // Earlier versions kept the tokens in plain preferences: move them, then remove them.
    if (m_preferences.contains(kAccessToken) || m_preferences.contains(kRefreshToken)) {
        const QString oldAccess = m_preferences.value(kAccessToken).value_or(QString());
        const QString oldRefresh = m_preferences.value(kRefreshToken).value_or(QString());
        if (!oldAccess.isEmpty()) {
            const auto stored = co_await m_secure.read(kAccessToken);
            if (!stored || stored->isEmpty()) {
                co_await m_secure.write(kAccessToken, oldAccess);
                co_await m_secure.write(kRefreshToken, oldRefresh);
            }
        }
        m_preferences.remove(kAccessToken);
        m_preferences.remove(kRefreshToken);
    }
    const std::optional<QString> accessRead = co_await m_secure.read(kAccessToken);
    const QString access = accessRead.value_or(QString());
    const std::optional<QString> refreshRead = co_await m_secure.read(kRefreshToken);
    const QString refresh = refreshRead.value_or(QString());
    if (!self) co_return false;
    m_accessToken = m_persistedAccessToken = access;
    m_refreshToken = m_persistedRefreshToken = refresh;
    if (m_accessToken.isEmpty()) co_return false;
    if (m_preferences.contains(kUserId)) {
        setIdentity(m_preferences.value(kUserId).value_or(QString()),
                    m_preferences.value(kDisplayName).value_or(QString()),
                    m_preferences.value(kAvatarUrl).value_or(QString()));
        co_return true;
    }
    // Tokens without an identity are a broken session.
    co_await clear();
    co_return false;
}

QCoro::Task<void> AppSession::clear() {
    QPointer<AppSession> self(this);
    const QString userId = m_userId;
    const QString persistedRefresh = m_persistedRefreshToken;
    m_accessToken.clear();
    m_refreshToken.clear();
    m_persistedAccessToken.clear();
    m_persistedRefreshToken.clear();
    setIdentity({}, {}, {});
    if (m_cacheDeleter && !userId.isEmpty()) co_await m_cacheDeleter(userId);
    const std::optional<QString> storedRead = co_await m_secure.read(kRefreshToken);
    const QString stored = storedRead.value_or(QString());
    if (!self) co_return;
    // Another instance stored a newer session: it stays.
    if (!stored.isEmpty() && stored != persistedRefresh) co_return;
    co_await m_secure.remove(kAccessToken);
    co_await m_secure.remove(kRefreshToken);
    if (!self) co_return;
    m_preferences.remove(kUserId);
    m_preferences.remove(kDisplayName);
    m_preferences.remove(kAvatarUrl);
}

QCoro::Task<bool> AppSession::reloadTokensSavedByOtherTab() {
    QPointer<AppSession> self(this);
    const std::optional<QString> storedRefreshRead = co_await m_secure.read(kRefreshToken);
    const QString storedRefresh = storedRefreshRead.value_or(QString());
    if (!self || storedRefresh.isEmpty() || storedRefresh == m_refreshToken) co_return false;
    const std::optional<QString> storedAccessRead = co_await m_secure.read(kAccessToken);
    const QString storedAccess = storedAccessRead.value_or(QString());
    if (!self) co_return false;
    const auto mine = usernameOf(m_accessToken);
    const auto theirs = usernameOf(storedAccess);
    // A stored session of another user is never adopted.
    if (!mine || mine != theirs) co_return false;
    m_accessToken = m_persistedAccessToken = storedAccess;
    m_refreshToken = m_persistedRefreshToken = storedRefresh;
    co_return true;
}
