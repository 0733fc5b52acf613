#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

class ApiService;
class AppSession;
struct HttpError;

struct SignInResult {
    bool ok = false;
    QString message;  // empty on success, readable by the user on failure
};

// Signs in with a password or a single-sign-on token, checks a restored session with the server,
// and signs out (revoking the refresh token at the server).
class AuthService : public QObject {
    Q_OBJECT

public:
    AuthService(ApiService& api, AppSession& session, QObject* parent = nullptr);

    QCoro::Task<SignInResult> login(QString username, QString password);
    QCoro::Task<SignInResult> loginWithSso(QString ssoToken);
    QCoro::Task<bool> validateSession();
    void validateSessionInBackground();
    QCoro::Task<void> logout();

    // Removes the PIN lock at sign-out; set by the owner of the app lock.
    void setAppLockClearer(std::function<QCoro::Task<void>()> clearer) {
        m_clearAppLock = std::move(clearer);
    }

    static QString signInFailureMessage(const HttpError& error);

private:
    QCoro::Task<SignInResult> _login(QString path, QJsonObject body);
    // Whether a failed session check is the server refusing the session (401 that survived the
    // refresh, 403) rather than a failure that counts as offline. `sentWith`: the token the check
    // started with.
    bool refusesSession(const HttpError& error, const QString& sentWith) const;
    QCoro::Task<void> revoke(QString refreshToken, QString accessToken);

    ApiService& m_api;
    AppSession& m_session;
    std::function<QCoro::Task<void>()> m_clearAppLock;
};
