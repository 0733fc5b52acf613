#include "viewmodels/login_vm.h"

#include <QPointer>
#include <QTimer>

#include "services/auth_service.h"
#include "services/session.h"
#include "services/shared_flight.h"
#include "utils/log_categories.h"

LoginVM::LoginVM(AuthService& auth, AppSession& session, Hooks hooks, QObject* parent)
    : QObject(parent), m_auth(auth), m_session(session), m_hooks(std::move(hooks)) {}

void LoginVM::setState(LoginState state) {
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void LoginVM::setUsername(const QString& text) {
    LoginState next = m_state;
    next.username = text;
    next.hasError = false;
    setState(next);
}

void LoginVM::setPassword(const QString& text) {
    LoginState next = m_state;
    next.password = text;
    next.hasError = false;
    setState(next);
}

QCoro::Task<void> LoginVM::connectHub() {
    if (!m_hooks.connectHub) co_return;
    try {
        co_await m_hooks.connectHub();
    } catch (const std::exception& e) {
        // A hub failure never fails a sign-in.
        qCWarning(lcAuth) << "Hub connection error" << e.what();
    }
}

QCoro::Task<void> LoginVM::connectHubWithin(int ms) {
    auto flight = std::make_shared<SharedFlight<bool>>();
    [](QPointer<LoginVM> self, std::shared_ptr<SharedFlight<bool>> f) -> QCoro::Task<void> {
        if (self) co_await self->connectHub();
        if (!f->done()) f->finish(true);
    }(this, flight);
    if (flight->done()) co_return;
    // Whichever comes first, the connection or the time limit, ends the wait.
    QObject scope;
    QTimer::singleShot(ms, &scope, [flight] {
        if (!flight->done()) flight->finish(false);
    });
    co_await SharedFlight<bool>::wait(flight);
}

QCoro::Task<bool> LoginVM::login() {
    QPointer<LoginVM> self(this);
    if (m_state.username.trimmed().isEmpty() || m_state.password.trimmed().isEmpty()) {
        LoginState next = m_state;
        next.hasError = true;
        next.errorMessage = QStringLiteral("Vui lòng nhập đầy đủ");
        setState(next);
        co_return false;
    }
    LoginState loading = m_state;
    loading.isLoading = true;
    loading.hasError = false;
    setState(loading);
    const SignInResult result = co_await m_auth.login(m_state.username, m_state.password);
    if (!self) co_return false;
    if (result.ok) {
        co_await connectHub();
        if (!self) co_return true;
        LoginState done = m_state;
        done.isLoading = false;
        setState(done);
        co_return true;
    }
    LoginState failed = m_state;
    failed.isLoading = false;
    failed.hasError = true;
    failed.errorMessage = result.message;
    setState(failed);
    co_return false;
}

void LoginVM::prepareAutoLogin() {
    if (!m_prepared) m_prepared.emplace(restoreSession());
}

QCoro::Task<LoginVM::Restored> LoginVM::restoreSession() {
    QPointer<LoginVM> self(this);
    if (!co_await m_session.restore() || !self) co_return Restored::NoSession;
    const bool cached = m_hooks.hasCache ? co_await m_hooks.hasCache(m_session.userId()) : false;
    co_return cached ? Restored::Cached : Restored::NotCached;
}

QCoro::Task<bool> LoginVM::tryAutoLogin(std::optional<QString> ssoToken) {
    QPointer<LoginVM> self(this);
    // What was read ahead is waited for first, so that a sign-in below never races it.
    std::optional<Restored> ahead;
    if (m_prepared) {
        auto prepared = std::move(*m_prepared);
        m_prepared.reset();
        ahead = co_await std::move(prepared);
        if (!self) co_return false;
    }
    if (ssoToken && !ssoToken->isEmpty()) {
        ahead.reset();  // a failed token sign-in reads the stored session again
        const SignInResult result = co_await m_auth.loginWithSso(*ssoToken);
        if (!self) co_return false;
        if (result.ok) {
            co_await connectHub();
            co_return true;
        }
        LoginState failed = m_state;
        failed.hasError = true;
        failed.errorMessage = QStringLiteral("Đăng nhập từ Korvi thất bại: ") + result.message;
        setState(failed);
    }
    const Restored restored = ahead ? *ahead : co_await restoreSession();
    if (!self || restored == Restored::NoSession) co_return false;
    if (restored == Restored::Cached) {
        // The home screen opens from the cache; the server check runs behind it.
        m_auth.validateSessionInBackground();
        // Not awaited: the home screen opens at once, and is drawn before the hub's connection
        // (its network and encryption libraries) takes the thread.
        if (m_hooks.afterFirstScreen) {
            m_hooks.afterFirstScreen([self] {
                if (self) self->connectHub();
            });
        } else {
            connectHub();
        }
        co_return true;
    }
    if (!co_await m_auth.validateSession()) co_return false;
    if (!self) co_return false;
    co_await connectHubWithin(m_hooks.hubWaitMs);
    co_return true;
}
