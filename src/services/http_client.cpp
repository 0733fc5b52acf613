#include "services/http_client.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include "services/proxy_auth.h"
#include "services/proxy_choice.h"
#include "services/tls_trust.h"
#include "utils/log_categories.h"

namespace {

// Objects and arrays, and the bare values some endpoints take as their whole body.
QByteArray jsonBody(const QJsonValue& value) {
    if (value.isArray()) return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (value.isObject()) return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

HttpError::Kind kindOf(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
            return HttpError::Kind::Connection;
        case QNetworkReply::TimeoutError:
            return HttpError::Kind::ConnectTimeout;
        case QNetworkReply::SslHandshakeFailedError:
            return HttpError::Kind::Certificate;
        case QNetworkReply::OperationCanceledError:
            return HttpError::Kind::Cancelled;
        default:
            return HttpError::Kind::Unknown;
    }
}

bool isProxyError(QNetworkReply::NetworkError error) {
    return error >= QNetworkReply::ProxyConnectionRefusedError &&
           error <= QNetworkReply::UnknownProxyError;
}

bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace

// Waits for a reply's end and resumes from the event loop, as a queued signal would. The pending
// resumption dies with the reply, so a client going away resumes its waiters itself.
class HttpClient::ReplyEnd {
public:
    ReplyEnd(HttpClient& client, QNetworkReply* reply) : m_client(client), m_reply(reply) {}
    bool await_ready() const { return m_reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiter) {
        m_client.m_waiting.insert(m_reply, waiter);
        HttpClient* client = &m_client;
        QNetworkReply* reply = m_reply;
        QObject::connect(
            reply, &QNetworkReply::finished, reply,
            [client, reply] {
                if (const std::coroutine_handle<> h = client->m_waiting.take(reply)) h.resume();
            },
            Qt::QueuedConnection);
    }
    void await_resume() const {}

private:
    HttpClient& m_client;
    QNetworkReply* m_reply;
};

HttpClient::HttpClient(QUrl baseUrl, HttpTimeouts timeouts, bool allowPlainHttpToLoopback,
                       QObject* parent)
    : QObject(parent),
      m_baseUrl(std::move(baseUrl)),
      m_timeouts(timeouts),
      m_allowPlainHttpToLoopback(allowPlainHttpToLoopback),
      m_network(new QNetworkAccessManager(this)) {
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    ProxyChoice::use(m_network);
}

HttpClient::~HttpClient() {
    m_closing = true;
    abortAll();
    // The replies die with the network manager right after this, and their queued ends with them.
    const auto waiting = std::exchange(m_waiting, {});
    for (const std::coroutine_handle<> waiter : waiting) waiter.resume();
}

QUrl HttpClient::resolve(const QString& path, const QUrlQuery& query) const {
    QUrl url = m_baseUrl.resolved(QUrl(path));
    if (!query.isEmpty()) url.setQuery(query);
    return url;
}

bool HttpClient::transportAllowed(const QUrl& url) const {
    if (url.scheme() == QLatin1String("https")) return true;
    return url.scheme() == QLatin1String("http") && m_allowPlainHttpToLoopback &&
           isLoopback(url.host());
}

void HttpClient::setExtraAuthorities(const QList<QSslCertificate>& authorities) {
    if (authorities.isEmpty())
        m_tls.reset();
    else
        m_tls = TlsTrust::configurationWith(authorities);
}

void HttpClient::setProxyAuth(ProxyAuth* auth) {
    m_proxyAuth = auth;
    if (auth) auth->watch(m_network);
}

void HttpClient::abortAll() {
    const auto replies = m_inFlight;
    for (QNetworkReply* reply : replies) reply->abort();
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    if (m_closing) throw HttpClientError(HttpError{HttpError::Kind::Cancelled, 0, {}, {}, {}});
    const QUrl url = resolve(request.path, request.query);
    if (!transportAllowed(url)) {
        // Never send a token in the clear to another machine.
        throw HttpClientError(HttpError{
            HttpError::Kind::Certificate, 0, {}, QString::fromUtf8("plain HTTP refused"), {}});
    }
    QPointer<HttpClient> self(this);
    // A proxy that wants credentials refuses the request; it goes again once they are at hand
    // (the user is asked at most twice, so this ends).
    QNetworkProxy proxy;
    int generation = 0;
    std::optional<HttpError> failure;
    std::optional<HttpResponse> response;
    for (int attempt = 0;; ++attempt) {
        proxy = ProxyChoice::forUrl(url);
        generation = m_proxyAuth ? m_proxyAuth->generation(proxy) : 0;
        failure.reset();
        response.reset();
        try {
            auto once = sendOnce(request, url, proxy);
            response = co_await std::move(once);
        } catch (const HttpClientError& e) {
            failure = e.error();
        }
        if (response) {
            if (self && m_proxyAuth && proxy.type() != QNetworkProxy::NoProxy)
                m_proxyAuth->noteAccepted(proxy);
            co_return *response;
        }
        const bool askAgain = failure->kind == HttpError::Kind::Proxy && failure->status == 407;
        if (!self || !m_proxyAuth || !askAgain || attempt >= 3) throw HttpClientError(*failure);
        auto obtaining = m_proxyAuth->obtain(proxy, generation);
        const bool renewed = co_await std::move(obtaining);
        if (!self || m_closing)
            throw HttpClientError(HttpError{HttpError::Kind::Cancelled, 0, {}, {}, {}});
        if (!renewed) throw HttpClientError(*failure);
    }
}

QCoro::Task<HttpResponse> HttpClient::sendOnce(const HttpRequest& request, const QUrl& url,
                                               const QNetworkProxy& proxy) {
    QNetworkRequest netRequest(url);
    netRequest.setRawHeader("Accept", "application/json");
    if (m_tls) netRequest.setSslConfiguration(*m_tls);
    if (!request.authorization.isEmpty()) {
        netRequest.setRawHeader("Authorization", request.authorization.toUtf8());
    }
    const int fillsAtSend = m_proxyAuth ? m_proxyAuth->fills(proxy) : -1;
    QNetworkReply* reply = nullptr;
    if (request.multipart) {
        QHttpMultiPart* form = request.multipart();
        reply = m_network->sendCustomRequest(netRequest, request.method, form);
        form->setParent(reply);
    } else if (request.json) {
        netRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        const QByteArray body = jsonBody(*request.json);
        reply = m_network->sendCustomRequest(netRequest, request.method, body);
    } else {
        reply = m_network->sendCustomRequest(netRequest, request.method);
    }
    m_inFlight.insert(reply);
    QPointer<QNetworkReply> guard(reply);

    // One watchdog follows the phases: connecting, sending the body, waiting for the answer.
    std::optional<HttpError::Kind> timedOut;
    HttpError::Kind phase = HttpError::Kind::ConnectTimeout;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    const int receiveMs = request.receiveTimeoutMs.value_or(m_timeouts.receiveMs);
    connect(&watchdog, &QTimer::timeout, reply, [&] {
        timedOut = phase;
        reply->abort();
    });
    watchdog.start(m_timeouts.connectMs);
    connect(reply, &QNetworkReply::uploadProgress, &watchdog, [&](qint64 sent, qint64 total) {
        if (request.uploadProgress && total > 0) request.uploadProgress(sent, total);
        if (total > 0 && sent < total) {
            phase = HttpError::Kind::SendTimeout;
            watchdog.start(m_timeouts.sendMs);
        } else {
            phase = HttpError::Kind::ReceiveTimeout;
            watchdog.start(receiveMs);
        }
    });
    connect(reply, &QNetworkReply::metaDataChanged, &watchdog, [&] {
        phase = HttpError::Kind::ReceiveTimeout;
        watchdog.start(receiveMs);
    });
    connect(reply, &QNetworkReply::downloadProgress, &watchdog, [&] {
        phase = HttpError::Kind::ReceiveTimeout;
        watchdog.start(receiveMs);
    });
    connect(reply, &QNetworkReply::encrypted, &watchdog, [&] {
        // Connected: from here the request is being sent.
        phase = HttpError::Kind::SendTimeout;
        watchdog.start(m_timeouts.sendMs);
    });

    co_await ReplyEnd(*this, reply);
    watchdog.stop();
    if (!guard) throw HttpClientError(HttpError{HttpError::Kind::Cancelled, 0, {}, {}, {}});
    m_inFlight.remove(reply);
    reply->deleteLater();

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    // An aborted reply is closed already; reading it only warns.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    if (timedOut) throw HttpClientError(HttpError{*timedOut, 0, {}, reply->errorString(), {}});
    const bool refusedByProxy = m_proxyAuth && m_proxyAuth->refused(reply, proxy, fillsAtSend);
    // Through a proxy, the peer that refused, vanished or was never found is the proxy (Qt
    // reports it as a plain connection error).
    const bool proxyUnreachable = proxy.type() != QNetworkProxy::NoProxy && status == 0 &&
                                  kindOf(reply->error()) == HttpError::Kind::Connection;
    if (refusedByProxy || proxyUnreachable || isProxyError(reply->error())) {
        HttpError error{HttpError::Kind::Proxy, 0, {}, reply->errorString(), {}};
        if (refusedByProxy) error.status = 407;
        error.proxy = ProxyChoice::nameOf(proxy);
        throw HttpClientError(std::move(error));
    }
    if (status >= 200 && status < 300) co_return HttpResponse{status, body};
    if (status > 0) {
        throw HttpClientError(HttpError{HttpError::Kind::BadResponse, status, body, {}, {}});
    }
    throw HttpClientError(HttpError{kindOf(reply->error()), 0, {}, reply->errorString(), {}});
}
