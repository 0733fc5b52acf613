#include "services/auth_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include "services/api_service.h"
#include "services/session.h"
#include "utils/json_utils.h"
#include "utils/log_categories.h"

AuthService::AuthService(ApiService& api, AppSession& session, QObject* parent)
    : QObject(parent), m_api(api), m_session(session) {}

QCoro::Task<SignInResult> AuthService::login(QString username, QString password) {
    // Built before the co_await: GCC 12 mishandles initializer lists inside one.
    QJsonObject body;
    body.insert(QLatin1String("username"), username);
    body.insert(QLatin1String("password"), password);
    auto result = co_await _login(QString::fromUtf8("api/auth/login"), body);
    co_return result;
}

QCoro::Task<SignInResult> AuthService::loginWithSso(QString ssoToken) {
    QJsonObject body;
    body.insert(QLatin1String("ssoToken"), ssoToken);
    auto result = co_await _login(QString::fromUtf8("api/auth/sso"), body);
    co_return result;
}

QString AuthService::signInFailureMessage(const HttpError& error) {
    if (error.kind == HttpError::Kind::Proxy)
        return QString::fromUtf8("Không kết nối được qua proxy ") + error.proxy;
    if (error.hasResponse()) {
        const QJsonDocument doc = QJsonDocument::fromJson(error.body);
        if (doc.isObject()) {
            const QJsonValue message = doc.object().value(QString::fromUtf8("message"));
            if (!message.isUndefined() && !message.isNull()) return json_utils::toStr(message);
        }
        // A plain message is shown as it is; an HTML page or another JSON document never is.
        if (std::optional<QString> text = ApiService::serverMessageOf(error.body)) return *text;
        return QString::fromUtf8("Đăng nhập thất bại (mã %1)").arg(error.status);
    }
    return QString::fromUtf8("Không thể kết nối server, vui lòng kiểm tra mạng");
}

QCoro::Task<SignInResult> AuthService::_login(QString path, QJsonObject body) {
    QPointer<AuthService> self(this);
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.json = body;
    QJsonObject answer;
    try {
        const HttpResponse response = co_await m_api.sendPlain(std::move(request));
        const QJsonDocument doc = QJsonDocument::fromJson(response.body);
        if (!response.body.trimmed().isEmpty() && !doc.isObject()) {
            co_return SignInResult{false, QString::fromUtf8("Lỗi không xác định: ") +
                                              QString::fromUtf8("unexpected answer")};
        }
        answer = doc.object();
    } catch (const HttpClientError& e) {
        co_return SignInResult{false, signInFailureMessage(e.error())};
    } catch (const std::exception& e) {
        co_return SignInResult{
            false, QString::fromUtf8("Lỗi không xác định: ") + QString::fromUtf8(e.what())};
    }
    if (!self) co_return SignInResult{false, {}};
    const auto text = [&](const char* key) {
        return json_utils::toStr(answer.value(QLatin1String(key)));
    };
    m_session.setTokens(text("accessToken"), text("refreshToken"));
    m_session.setIdentity(text("userId"), text("displayName"), text("avatarUrl"));
    co_await m_session.save();
    co_return SignInResult{true, {}};
}

QCoro::Task<bool> AuthService::validateSession() {
    QPointer<AuthService> self(this);
    if (m_session.isAccessTokenExpired()) {
        const std::optional<bool> renewed = co_await m_api.refreshToken();
        if (!self) co_return false;
        if (!renewed) co_return !m_session.accessToken().isEmpty();
        if (!*renewed) co_return false;
    }
    HttpRequest request;
    request.path = QString::fromUtf8("api/auth/me");
    const QString sentWith = m_session.accessToken();
    std::optional<QJsonObject> me;
    try {
        const HttpResponse response = co_await m_api.send(std::move(request));
        const QJsonDocument doc = QJsonDocument::fromJson(response.body);
        if (doc.isObject()) me = doc.object();
    } catch (const HttpClientError& e) {
        if (!self) co_return false;
        if (refusesSession(e.error(), sentWith)) co_return false;
        // Offline, or a server or proxy failure: the restored session stays usable until the
        // server itself says otherwise.
        co_return !m_session.accessToken().isEmpty();
    }
    if (!self) co_return false;
    // A page that is not an object (a proxy's) says nothing about the user.
    if (!me) co_return !m_session.accessToken().isEmpty();
    // Null means absent: the stored identity stays.
    const auto given = [&](const char* key) {
        const QJsonValue value = me->value(QLatin1String(key));
        return !value.isUndefined() && !value.isNull();
    };
    const auto text = [&](const char* key) {
        return json_utils::toStr(me->value(QLatin1String(key)));
    };
    m_session.setIdentity(given("userId") ? text("userId") : m_session.userId(),
                          given("displayName") ? text("displayName") : m_session.displayName(),
                          text("avatarUrl"));
    co_await m_session.save();
    co_return true;
}

bool AuthService::refusesSession(const HttpError& error, const QString& sentWith) const {
    if (error.status == 403) return true;
    if (error.status != 401) return false;
    // Refused after a renewal, or the refusal of the refresh has already ended the session.
    if (m_session.accessToken() != sentWith) return true;
    // Unchanged with a refresh token at hand: the refresh itself failed (offline, server error),
    // which says nothing about the tokens.
    return m_session.refreshToken().isEmpty();
}

void AuthService::validateSessionInBackground() {
    [](QPointer<AuthService> self) -> QCoro::Task<void> {
        bool valid = true;
        try {
            valid = co_await self->validateSession();
        } catch (const std::exception& e) {
            qCWarning(lcAuth) << "Session check error" << e.what();
            co_return;
        }
        if (self && !valid && !self->m_session.accessToken().isEmpty()) {
            co_await self->m_api._onAuthFailure();
        }
    }(this);
}

QCoro::Task<void> AuthService::revoke(QString refreshToken, QString accessToken) {
    HttpRequest request;
    request.method = "POST";
    request.path = QString::fromUtf8("api/auth/logout");
    QJsonObject body;
    body.insert(QLatin1String("refreshToken"), refreshToken);
    request.json = body;
    if (!accessToken.isEmpty()) request.authorization = QString::fromUtf8("Bearer ") + accessToken;
    try {
        co_await m_api.sendPlain(std::move(request));
    } catch (const HttpClientError& e) {
        qCWarning(lcAuth) << "Logout error" << int(e.error().kind) << e.error().status;
    }
}

QCoro::Task<void> AuthService::logout() {
    QPointer<AuthService> self(this);
    co_await m_session.reloadTokensSavedByOtherTab();
    if (!self) co_return;
    // Revocation runs on its own: a failure there never holds up the local sign-out.
    revoke(m_session.refreshToken(), m_session.accessToken());
    if (m_clearAppLock) co_await m_clearAppLock();
    if (!self) co_return;
    co_await m_session.clear();
}
