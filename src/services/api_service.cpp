#include "services/api_service.h"

#include <QJsonDocument>
#include <QPointer>

#include "services/api_support.h"
#include "services/session.h"
#include "utils/log_categories.h"

ApiService::ApiService(Options options, AppSession& session, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_session(session),
      m_dio(new HttpClient(m_options.baseUrl, m_options.timeouts,
                           m_options.allowPlainHttpToLoopback, this)),
      m_plainDio(new HttpClient(m_options.baseUrl, m_options.timeouts,
                                m_options.allowPlainHttpToLoopback, this)) {
    m_dio->setExtraAuthorities(m_options.extraAuthorities);
    m_plainDio->setExtraAuthorities(m_options.extraAuthorities);
}

ApiService::~ApiService() = default;

void ApiService::setProxyAuth(ProxyAuth* auth) {
    m_dio->setProxyAuth(auth);
    m_plainDio->setProxyAuth(auth);
}

void ApiService::dispose() {
    m_disposed = true;
    m_dio->abortAll();
    m_plainDio->abortAll();
}

QString ApiService::bearer() const {
    const QString token = m_session.accessToken();
    return token.isEmpty() ? QString() : QString::fromUtf8("Bearer ") + token;
}

QCoro::Task<HttpResponse> ApiService::sendPlain(HttpRequest request) {
    auto result = co_await m_plainDio->send(std::move(request));
    co_return result;
}

QCoro::Task<HttpResponse> ApiService::send(HttpRequest request) {
    QPointer<ApiService> self(this);
    request.authorization = bearer();
    std::optional<HttpError> first;
    std::optional<HttpResponse> response;
    try {
        response = co_await m_dio->send(request);
    } catch (const HttpClientError& e) {
        first = e.error();
    }
    if (response) co_return *response;
    if (!self || first->status != 401 || request.authRetried) throw HttpClientError(*first);
    // Only the request that used the current token refreshes it; one that was sent with an older
    // token is repeated at once with the newer one.
    if (request.authorization == bearer()) {
        const std::optional<bool> renewed = co_await refreshToken();
        if (!self || renewed != true) throw HttpClientError(*first);
    }
    request.authRetried = true;
    request.authorization = bearer();
    auto result = co_await m_dio->send(std::move(request));
    co_return result;
}

QCoro::Task<std::optional<bool>> ApiService::refreshToken() {
    std::shared_ptr<RefreshFlight> flight = m_refresh;
    if (!flight) {
        // The refresh may complete before runRefresh returns, and forget itself then.
        flight = m_refresh = std::make_shared<RefreshFlight>();
        runRefresh(flight);
    }
    auto result = co_await RefreshFlight::wait(flight);
    co_return result;
}

QCoro::Task<void> ApiService::runRefresh(std::shared_ptr<RefreshFlight> flight) {
    QPointer<ApiService> self(this);
    std::optional<bool> result;
    std::exception_ptr error;
    try {
        result = co_await _doRefresh();
    } catch (...) {
        error = std::current_exception();
    }
    // Forgotten once complete, so the next call after this one starts a new refresh.
    if (self && m_refresh == flight) m_refresh.reset();
    if (error) {
        flight->fail(error);
    } else {
        flight->finish(result);
    }
}

QCoro::Task<std::optional<bool>> ApiService::_doRefresh() {
    QPointer<ApiService> self(this);
    if (co_await m_session.reloadTokensSavedByOtherTab()) co_return true;
    if (!self) co_return std::nullopt;
    const QString refresh = m_session.refreshToken();
    if (refresh.isEmpty()) co_return false;

    HttpRequest request;
    request.method = "POST";
    request.path = QString::fromUtf8("api/auth/refresh");
    QJsonObject body;
    body.insert(QLatin1String("refreshToken"), refresh);
    request.json = body;
    std::optional<HttpError> failure;
    std::optional<QJsonObject> answer;
    ++m_refreshRequestsSent;
    try {
        const HttpResponse response = co_await m_plainDio->send(request);
        const QJsonDocument doc = QJsonDocument::fromJson(response.body);
        if (doc.isObject()) answer = doc.object();
    } catch (const HttpClientError& e) {
        failure = e.error();
    }
    if (!self) co_return std::nullopt;
    if (!failure && !answer) {
        // A captive portal, a proxy's page or a cut-off answer says nothing about the tokens.
        qCWarning(lcApi) << "Refresh token error: the answer is not a JSON object";
        co_return std::nullopt;
    }
    if (!failure) {
        const QString access = answer->value(QString::fromUtf8("accessToken")).toString();
        if (!access.isEmpty()) {
            m_session.setTokens(access,
                                answer->value(QString::fromUtf8("refreshToken")).toString());
            co_await m_session.save();
            co_return true;
        }
        co_await _onAuthFailure();
        co_return false;
    }
    qCWarning(lcApi) << "Refresh token error" << int(failure->kind) << failure->status;
    if (failure->status == 400 || failure->status == 401) {
        if (co_await m_session.reloadTokensSavedByOtherTab()) co_return true;
        if (!self) co_return false;
        co_await _onAuthFailure();
        co_return false;
    }
    co_return std::nullopt;
}

QCoro::Task<void> ApiService::_onAuthFailure() {
    QPointer<ApiService> self(this);
    co_await m_session.clear();
    if (self && !m_disposed) Q_EMIT sessionExpired();
}

std::optional<QString> ApiService::serverMessageOf(const QByteArray& body) {
    const QString text = QString::fromUtf8(body);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // Markup and JSON (even cut off) are written for programs, not for people.
    const QChar first = trimmed.front();
    if (first == u'<' || first == u'{' || first == u'[') return std::nullopt;
    // So is a lone JSON value: a quoted text, a number, true, false or null.
    QJsonParseError error{};
    QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error == QJsonParseError::NoError) return std::nullopt;
    return text;
}

ApiException ApiService::_toApiException(const HttpError& error, const QString& fallback) {
    if (error.hasResponse()) {
        if (std::optional<QString> message = serverMessageOf(error.body))
            return ApiException(*message);
    }
    switch (error.kind) {
        case HttpError::Kind::ConnectTimeout:
        case HttpError::Kind::SendTimeout:
        case HttpError::Kind::ReceiveTimeout:
            return ApiException(QString::fromUtf8("Máy chủ phản hồi quá lâu, vui lòng thử lại"));
        case HttpError::Kind::Connection:
            return ApiException(
                QString::fromUtf8("Không thể kết nối máy chủ, vui lòng kiểm tra mạng"));
        case HttpError::Kind::Proxy:
            return ApiException(QString::fromUtf8("Không kết nối được qua proxy ") + error.proxy);
        case HttpError::Kind::BadResponse:
            return ApiException(fallback + QString::fromUtf8(" (mã ") +
                                QString::number(error.status) + QString::fromUtf8(")"));
        default:
            return ApiException(fallback);
    }
}

QCoro::Task<QJsonArray> ApiService::_getList(QString path, QString fallback, QUrlQuery query) {
    HttpRequest request;
    request.path = path;
    request.query = query;
    HttpResponse response;
    try {
        response = co_await send(std::move(request));
    } catch (const HttpClientError& e) {
        throw _toApiException(e.error(), fallback);
    }
    // An empty or null answer is the empty list; any other shape is a decoding error.
    const QJsonArray list = api_support::arrayOf(response.body);
    co_return list;
}
