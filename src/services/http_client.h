#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>
#include <coroutine>
#include <optional>

#include "services/api_exception.h"
#include "services/http_request.h"
#include "services/proxy_auth.h"

class QNetworkAccessManager;
class QNetworkReply;

// Sends one request below a base URL with connect, send and receive time-outs, and turns every
// failure into an HttpClientError. Certificate errors are never ignored; plain HTTP is allowed
// only to loopback, and only when the owner allows it (development builds and tests).
class HttpClient : public QObject {
    Q_OBJECT

public:
    HttpClient(QUrl baseUrl, HttpTimeouts timeouts, bool allowPlainHttpToLoopback,
               QObject* parent = nullptr);
    ~HttpClient() override;

    QCoro::Task<HttpResponse> send(HttpRequest request);
    // Aborts every request in flight; each fails as cancelled. Going away does the same, and
    // resumes the waiting senders before the replies are gone.
    void abortAll();

    // Authorities trusted beside the system's (a development server's own); verification stays on.
    void setExtraAuthorities(const QList<QSslCertificate>& authorities);

    // Credentials for proxies that ask for them; a refused request is sent again once they come.
    void setProxyAuth(ProxyAuth* auth);

    const QUrl& baseUrl() const { return m_baseUrl; }
    QUrl resolve(const QString& path, const QUrlQuery& query = {}) const;

private:
    class ReplyEnd;

    bool transportAllowed(const QUrl& url) const;
    QCoro::Task<HttpResponse> sendOnce(const HttpRequest& request, const QUrl& url,
                                       const QNetworkProxy& proxy);

    QUrl m_baseUrl;
    HttpTimeouts m_timeouts;
    bool m_allowPlainHttpToLoopback;
    QNetworkAccessManager* m_network;
    QPointer<ProxyAuth> m_proxyAuth;
    QSet<QNetworkReply*> m_inFlight;
    QHash<QNetworkReply*, std::coroutine_handle<>> m_waiting;
    bool m_closing = false;
    std::optional<QSslConfiguration> m_tls;
};
