#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

class AuthService;
class AppSession;

struct LoginState {
    QString username;
    QString password;
    bool isLoading = false;
    bool hasError = false;
    QString errorMessage;
};

// Behind the login screen and the automatic sign-in at start. Process-wide, so an error of the
// automatic sign-in is still there when the login screen opens.
class LoginVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString username READ username NOTIFY stateChanged)
    Q_PROPERTY(QString password READ password NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)

public:
    struct Hooks {
        // Connects the real-time hub; errors are the hook's own business.
        std::function<QCoro::Task<void>()> connectHub;
        // Whether the user's local cache holds any conversation.
        std::function<QCoro::Task<bool>(QString userId)> hasCache;
        // Runs the work once the first screen is drawn; without it, at once.
        std::function<void(std::function<void()>)> afterFirstScreen;
        int hubWaitMs = 3000;
    };

    LoginVM(AuthService& auth, AppSession& session, Hooks hooks, QObject* parent = nullptr);

    const LoginState& state() const { return m_state; }
    QString username() const { return m_state.username; }
    QString password() const { return m_state.password; }
    bool isLoading() const { return m_state.isLoading; }
    bool hasError() const { return m_state.hasError; }
    QString errorMessage() const { return m_state.errorMessage; }

    Q_INVOKABLE void setUsername(const QString& text);
    Q_INVOKABLE void setPassword(const QString& text);
    QCoro::Task<bool> login();
    QCoro::Task<bool> tryAutoLogin(std::optional<QString> ssoToken);
    // Reads the stored session and opens its cache ahead, while the window is built; the next
    // tryAutoLogin without a token takes the answer instead of asking again.
    void prepareAutoLogin();

Q_SIGNALS:
    void stateChanged();

private:
    enum class Restored { NoSession, Cached, NotCached };

    void setState(LoginState state);
    QCoro::Task<Restored> restoreSession();
    QCoro::Task<void> connectHub();
    QCoro::Task<void> connectHubWithin(int ms);

    AuthService& m_auth;
    AppSession& m_session;
    Hooks m_hooks;
    LoginState m_state;
    std::optional<QCoro::Task<Restored>> m_prepared;
};
