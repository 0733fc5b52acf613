#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <functional>
#include <optional>

class SecureStore;
class Preferences;

// The signed-in user's tokens and identity for the whole process. Tokens live in the secure
// store, the identity in the plain preferences. Tokens never reach a log.
class AppSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString userId READ userId NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)

public:
    using CacheDeleter = std::function<QCoro::Task<void>(QString userId)>;
    using Clock = std::function<QDateTime()>;

    AppSession(SecureStore& secure, Preferences& preferences, QObject* parent = nullptr);

    // The one process-wide session; set by whoever owns it (the root state container).
    static AppSession* current();
    static void setCurrent(AppSession* session);

    QString accessToken() const { return m_accessToken; }
    QString refreshToken() const { return m_refreshToken; }
    QString userId() const { return m_userId; }
    QString displayName() const { return m_displayName; }
    QString avatarUrl() const { return m_avatarUrl; }
    QString persistedAccessToken() const { return m_persistedAccessToken; }
    QString persistedRefreshToken() const { return m_persistedRefreshToken; }

    void setTokens(const QString& accessToken, const QString& refreshToken);
    void setIdentity(const QString& userId, const QString& displayName, const QString& avatarUrl);

    QCoro::Task<bool> restore();
    QCoro::Task<void> save();
    QCoro::Task<void> clear();
    QCoro::Task<bool> reloadTokensSavedByOtherTab();

    // Counts as expired a minute early, and when the token cannot be read at all.
    bool isAccessTokenExpired() const;

    static std::optional<QJsonObject> _tokenPayload(const QString& token);

    void setCacheDeleter(CacheDeleter deleter) { m_cacheDeleter = std::move(deleter); }
    void setClock(Clock clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    void changed();

private:
    static std::optional<QString> usernameOf(const QString& token);

    SecureStore& m_secure;
    Preferences& m_preferences;
    CacheDeleter m_cacheDeleter;
    Clock m_clock;
    QString m_accessToken;
    QString m_refreshToken;
    QString m_userId;
    QString m_displayName;
    QString m_avatarUrl;
    QString m_persistedAccessToken;
    QString m_persistedRefreshToken;
};
