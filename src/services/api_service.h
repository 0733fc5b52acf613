#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <exception>
#include <memory>
#include <optional>

#include "services/api_exception.h"
#include "services/http_client.h"
#include "services/shared_flight.h"

class AppSession;

// The one REST client: bearer token on every request, one shared token refresh for all requests
// that fail with 401 together, a single repeat per request, and the end of the session when the
// server refuses the refresh token.
class ApiService : public QObject {
    Q_OBJECT

public:
    struct Options {
        QUrl baseUrl;
        HttpTimeouts timeouts;
        bool allowPlainHttpToLoopback = false;
    };

    ApiService(Options options, AppSession& session, QObject* parent = nullptr);
    ~ApiService() override;

    // true: a fresh access token is held; false: not renewed; absent: failed for a reason that
    // says nothing about the tokens (offline, time-out, server error). Concurrent calls share one.
    QCoro::Task<std::optional<bool>> refreshToken();
    // Clears the session (and its cache) and announces the end of the session once.
    QCoro::Task<void> _onAuthFailure();
    static ApiException _toApiException(const HttpError& error, const QString& fallback);

    // Authenticated requests (bearer header, refresh and one repeat on 401).
    QCoro::Task<HttpResponse> send(HttpRequest request);
    // Requests that must never trigger a refresh: sign-in, single sign-on, refresh, sign-out.
    QCoro::Task<HttpResponse> sendPlain(HttpRequest request);
    QCoro::Task<QJsonArray> _getList(QString path, QString fallback, QUrlQuery query = {});

    // Closes both clients at once (requests in flight fail) and ends the expiry events.
    void dispose();

    AppSession& session() const { return m_session; }
    QUrl baseUrl() const { return m_options.baseUrl; }

    // For tests: how many refresh requests reached the server from this client.
    int refreshRequestsSent() const { return m_refreshRequestsSent; }

Q_SIGNALS:
    void sessionExpired();

private:
    using RefreshFlight = SharedFlight<std::optional<bool>>;
    QCoro::Task<void> runRefresh(std::shared_ptr<RefreshFlight> flight);
    QCoro::Task<std::optional<bool>> _doRefresh();
    QString bearer() const;

    Options m_options;
    AppSession& m_session;
    HttpClient* m_dio;
    HttpClient* m_plainDio;
    std::shared_ptr<RefreshFlight> m_refresh;
    bool m_disposed = false;
    int m_refreshRequestsSent = 0;
};
