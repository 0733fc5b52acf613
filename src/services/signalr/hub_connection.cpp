#include "services/signalr/hub_connection.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QWebSocket>
#include <coroutine>

#include "services/proxy_auth.h"
#include "services/proxy_choice.h"
#include "services/signalr/hub_message.h"
#include "services/tls_trust.h"
#include "utils/log_categories.h"

using namespace Qt::StringLiterals;

namespace {

const QString kNotConnected =
    u"Cannot send data if the connection is not in the 'Connected' State."_s;
const QString kCanceled = u"Invocation canceled due to the underlying connection being closed."_s;
const QString kServerTimeout =
    u"Server timeout elapsed without receiving a message from the server."_s;
const QString kCompletionTimeout = u"The invocation of '%1' was not completed in time."_s;

bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isProxyError(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ProxyAuthenticationRequiredError:
        case QAbstractSocket::ProxyConnectionRefusedError:
        case QAbstractSocket::ProxyConnectionClosedError:
        case QAbstractSocket::ProxyConnectionTimeoutError:
        case QAbstractSocket::ProxyNotFoundError:
        case QAbstractSocket::ProxyProtocolError:
            return true;
        default:
            return false;
    }
}

HubInvocationResult transportFailure(const QString& error) {
    HubInvocationResult r;
    r.failure = HubInvocationResult::Failure::Transport;
    r.error = error;
    return r;
}

QUrl socketUrl(QUrl url) {
    if (url.scheme() == QLatin1String("https")) url.setScheme(u"wss"_s);
    if (url.scheme() == QLatin1String("http")) url.setScheme(u"ws"_s);
    return url;
}

}  // namespace

// Resolved by the outcome or by the connection's end, whichever comes first; the waiting
// coroutine resumes at once, even from our destructor.
template <typename T>
struct HubConnection::Waiter {
    std::optional<T> result;
    std::coroutine_handle<> waiter;

    void resolve(T r) {
        if (result) return;
        result = std::move(r);
        if (auto h = std::exchange(waiter, {})) h.resume();
    }

    // Holds a plain pointer: the awaiting coroutine keeps the waiter alive, and g++ 12 mishandles
    // awaiter temporaries with non-trivial destructors.
    struct Awaiter {
        Waiter* pending;
        bool await_ready() const noexcept { return pending->result.has_value(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { pending->waiter = h; }
        T await_resume() { return *pending->result; }
    };
};

HubConnection::HubConnection(QUrl url, AccessTokenSupplier tokens,
                             std::unique_ptr<RetryPolicy> retryPolicy, HubTimings timings,
                             QObject* parent)
    : QObject(parent),
      m_url(socketUrl(std::move(url))),
      m_tokens(std::move(tokens)),
      m_retryPolicy(std::move(retryPolicy)),
      m_timings(timings) {
    m_pingTimer.setInterval(m_timings.pingIntervalMs);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] { sendRecord(hub_wire::ping()); });
    m_serverTimeout.setSingleShot(true);
    m_serverTimeout.setInterval(m_timings.serverTimeoutMs);
    connect(&m_serverTimeout, &QTimer::timeout, this,
            [this] { connectionLost(kServerTimeout, true); });
    m_handshakeTimeout.setSingleShot(true);
    m_handshakeTimeout.setInterval(m_timings.handshakeTimeoutMs);
    connect(&m_handshakeTimeout, &QTimer::timeout, this,
            [this] { attemptFailed(u"The connection or its handshake timed out."_s); });
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % early
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (m_state == State::Reconnecting) beginAttempt();
    });
}

HubConnection::~HubConnection() {
    // Waiting callers are released; listeners hear nothing from a connection being destroyed.
    m_destroying = true;
    stopNow();
}

void HubConnection::on(const QString& target, Handler handler) {
    m_handlers[target.toLower()].append(std::move(handler));
}

void HubConnection::setState(State state) {
    if (m_state == state) return;
    m_state = state;
    if (!m_destroying) emit stateChanged(state);
}

QCoro::Task<std::optional<QString>> HubConnection::start() {
    if (m_state != State::Disconnected)
        co_return u"Cannot start a connection that is not in the 'Disconnected' state."_s;
    setState(State::Connecting);
    auto waiter = std::make_shared<Waiter<QString>>();
    m_startWaiter = waiter;
    beginAttempt();
    // Ended by the attempt's outcome, by stop(), or by the destructor.
    const QString error = co_await Waiter<QString>::Awaiter{waiter.get()};
    if (error.isEmpty()) co_return std::nullopt;
    co_return error;
}

QCoro::Task<void> HubConnection::stop() {
    stopNow();
    co_return;
}

QCoro::Task<HubInvocationResult> HubConnection::invoke(QString target, QJsonArray arguments,
                                                       std::optional<int> completionTimeoutMs) {
    if (m_state != State::Connected) co_return transportFailure(kNotConnected);
    const QString id = QString::number(++m_nextInvocationId);
    auto pending = std::make_shared<Waiter<HubInvocationResult>>();
    m_pending.insert(id, pending);
    if (!sendRecord(hub_wire::invocation(id, target, arguments))) {
        m_pending.remove(id);
        co_return transportFailure(kNotConnected);
    }
    if (completionTimeoutMs) {
        std::weak_ptr<Waiter<HubInvocationResult>> watched = pending;
        QTimer::singleShot(*completionTimeoutMs, this, [this, watched, target] {
            // Ended meanwhile (answered, or failed with its connection): nothing to do.
            const auto waiter = watched.lock();
            if (!waiter || waiter->result) return;
            connectionLost(kCompletionTimeout.arg(target), true);
        });
    }
    const HubInvocationResult result = co_await Waiter<HubInvocationResult>::Awaiter{pending.get()};
    co_return result;
}

bool HubConnection::send(const QString& target, const QJsonArray& arguments) {
    if (m_state != State::Connected) return false;
    return sendRecord(hub_wire::invocation(QString(), target, arguments));
}

bool HubConnection::sendRecord(const QByteArray& record) {
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) return false;
    // Anything sent shows the server we are alive, so the next ping can wait.
    if (m_pingTimer.isActive()) m_pingTimer.start();
    return m_socket->sendTextMessage(QString::fromUtf8(record)) > 0;
}

void HubConnection::beginAttempt() {
    ++m_attempt;
    teardownSocket(false);
    m_handshakeDone = false;
    m_reader.reset();
    openWithToken(m_attempt);
}

QCoro::Task<void> HubConnection::openWithToken(quint64 attempt) {
    // The token must never travel unencrypted beyond this machine.
    if (m_url.scheme() != QLatin1String("wss") &&
        !(m_url.scheme() == QLatin1String("ws") && m_allowPlainToLoopback &&
          isLoopback(m_url.host()))) {
        attemptFailed(u"Refused to open an unencrypted connection to "_s + m_url.host());
        co_return;
    }
    QPointer self(this);
    QString token;
    if (m_tokens) {
        try {
            token = co_await m_tokens();
        } catch (...) {
            // A supplier that fails lets the attempt go without a token; the server refuses it.
            token.clear();
        }
    }
    if (!self || attempt != m_attempt) co_return;
    if (m_state != State::Connecting && m_state != State::Reconnecting) co_return;

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // A burst of events waits in the system's socket buffer, not in ours: the client then holds
    // one slice of it at a time instead of the whole burst.
    socket->setReadBufferSize(kReadBufferBytes);
    m_socket = socket;
    if (!m_extraAuthorities.isEmpty())
        socket->setSslConfiguration(TlsTrust::configurationWith(m_extraAuthorities));
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (m_socket == socket) sendRecord(hub_wire::handshakeRequest());
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        if (m_socket == socket) onSocketText(text);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket] {
        // Not part of the JSON protocol; still a sign of life.
        if (m_socket == socket && m_handshakeDone) m_serverTimeout.start();
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (m_socket != socket) return;
        const QString reason = socket->closeReason();
        onSocketGone(reason.isEmpty()
                         ? u"WebSocket closed with status code: %1."_s.arg(int(socket->closeCode()))
                         : reason);
    });
    // The process's one proxy choice, asked with the hub's own address (ws and wss take the
    // proxies of http and https).
    const QNetworkProxy proxy = ProxyChoice::forUrl(m_url);
    socket->setProxy(proxy);
    const int proxyGeneration = m_proxyAuth ? m_proxyAuth->generation(proxy) : 0;
    if (m_proxyAuth) m_proxyAuth->watch(socket);
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket, proxy, proxyGeneration, attempt](QAbstractSocket::SocketError error) {
                if (m_socket != socket) return;
                if (error == QAbstractSocket::ProxyAuthenticationRequiredError && m_proxyAuth) {
                    retryAfterProxyRefusal(attempt, proxy, proxyGeneration);
                } else if (isProxyError(error)) {
                    onSocketGone(ProxyAuth::failureText(proxy) + u": "_s + socket->errorString());
                } else {
                    onSocketGone(socket->errorString());
                }
            });

    QNetworkRequest request(m_url);
    if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    m_handshakeTimeout.start();
    socket->open(request);
}

QCoro::Task<void> HubConnection::retryAfterProxyRefusal(quint64 attempt, QNetworkProxy proxy,
                                                        int generation) {
    QPointer self(this);
    // The user may take a while over the credentials: no time-out meanwhile.
    m_handshakeTimeout.stop();
    teardownSocket(false);
    auto obtaining = m_proxyAuth->obtain(proxy, generation);
    const bool renewed = co_await std::move(obtaining);
    if (!self || attempt != m_attempt) co_return;
    if (m_state != State::Connecting && m_state != State::Reconnecting) co_return;
    if (renewed) {
        beginAttempt();
    } else {
        attemptFailed(ProxyAuth::failureText(proxy));
    }
}

void HubConnection::onSocketText(const QString& text) {
    QPointer self(this);
    QWebSocket* socket = m_socket;
    if (m_handshakeDone) m_serverTimeout.start();
    const QList<QByteArray> records = m_reader.feed(text.toUtf8());
    for (const QByteArray& record : records) {
        // A handler may have stopped or replaced this connection.
        if (!self || m_socket != socket) return;
        if (!m_handshakeDone) {
            handleHandshake(record);
            continue;
        }
        if (const std::optional<HubMessage> message = HubMessage::parse(record)) {
            handleMessage(*message);
        } else {
            qCDebug(lcSignalR) << "Dropped an unreadable hub record of" << record.size() << "bytes";
        }
    }
    if (self && m_socket == socket && m_reader.overflowed()) {
        const QString reason = u"The server sent a record that is too large."_s;
        if (m_handshakeDone)
            connectionLost(reason, true);
        else
            attemptFailed(reason);
    }
}

void HubConnection::handleHandshake(const QByteArray& record) {
    const std::optional<QString> error = hub_wire::handshakeError(record);
    if (!error) return attemptFailed(u"Error parsing handshake response."_s);
    if (!error->isEmpty()) return attemptFailed(u"Server returned handshake error: "_s + *error);
    attemptSucceeded();
}

void HubConnection::handleMessage(const HubMessage& message) {
    switch (message.type) {
        case HubMessage::Type::Invocation: {
            const QList<Handler> handlers = m_handlers.value(message.target.toLower());
            // This client answers no server-to-client calls that want a result.
            if (!message.invocationId.isEmpty()) {
                sendRecord(hub_wire::completionError(message.invocationId,
                                                     u"Client didn't provide a result."_s));
            }
            for (const Handler& handler : handlers) handler(message.arguments);
            return;
        }
        case HubMessage::Type::Completion: {
            const auto pending = m_pending.take(message.invocationId);
            if (!pending) return;
            HubInvocationResult r;
            if (message.error) {
                r.failure = HubInvocationResult::Failure::Server;
                r.error = *message.error;
            } else {
                r.value = message.result;
            }
            pending->resolve(std::move(r));
            return;
        }
        case HubMessage::Type::Close: {
            QString reason = u"Server closed the connection."_s;
            if (message.error && !message.error->isEmpty())
                reason = u"Server returned an error on close: "_s + *message.error;
            connectionLost(reason, message.allowReconnect);
            return;
        }
        default:
            return;  // pings, streams and acknowledgements need nothing from us
    }
}

void HubConnection::attemptSucceeded() {
    m_handshakeTimeout.stop();
    m_handshakeDone = true;
    const State was = m_state;
    setState(State::Connected);
    m_pingTimer.start();
    m_serverTimeout.start();
    if (was == State::Connecting) {
        if (auto waiter = std::exchange(m_startWaiter, nullptr)) waiter->resolve(QString());
    } else if (!m_destroying) {
        qCInfo(lcSignalR) << "Reconnected after" << m_retryCount << "failed attempts";
        emit reconnected();
    }
}

void HubConnection::attemptFailed(const QString& reason) {
    m_handshakeTimeout.stop();
    teardownSocket(false);
    if (m_state == State::Connecting) {
        setState(State::Disconnected);
        if (auto waiter = std::exchange(m_startWaiter, nullptr)) waiter->resolve(reason);
    } else if (m_state == State::Reconnecting) {
        ++m_retryCount;
        scheduleReconnect(reason);
    }
}

void HubConnection::onSocketGone(const QString& reason) {
    if (!m_handshakeDone)
        attemptFailed(reason);
    else
        connectionLost(reason, true);
}

void HubConnection::connectionLost(const QString& reason, bool mayReconnect) {
    if (m_state != State::Connected) return;
    m_pingTimer.stop();
    m_serverTimeout.stop();
    teardownSocket(false);
    m_handshakeDone = false;
    QPointer self(this);
    failPending(kCanceled);
    if (!self) return;
    if (!mayReconnect || !m_retryPolicy) {
        setState(State::Disconnected);
        if (!m_destroying) emit closed(reason);
        return;
    }
    setState(State::Reconnecting);
    m_retryCount = 0;
    m_lostSince.start();
    if (!m_destroying) emit reconnecting(reason);
    // A listener may have stopped us meanwhile.
    if (!self || m_state != State::Reconnecting) return;
    scheduleReconnect(reason);
}

void HubConnection::scheduleReconnect(const QString& reason) {
    const std::optional<int> delay = m_retryPolicy->nextRetryDelayInMilliseconds(
        RetryContext{m_retryCount, m_lostSince.elapsed(), reason});
    if (!delay) {
        setState(State::Disconnected);
        if (!m_destroying) emit closed(reason);
        return;
    }
    m_retryTimer.start(qMax(0, *delay));
}

void HubConnection::stopNow() {
    if (m_state == State::Disconnected) return;
    const State was = m_state;
    ++m_attempt;  // a token still being fetched finds its attempt gone
    m_retryTimer.stop();
    m_handshakeTimeout.stop();
    m_pingTimer.stop();
    m_serverTimeout.stop();
    if (m_handshakeDone) sendRecord(hub_wire::close());
    teardownSocket(true);
    m_handshakeDone = false;
    setState(State::Disconnected);
    failPending(kCanceled);
    if (was == State::Connecting) {
        if (auto waiter = std::exchange(m_startWaiter, nullptr))
            waiter->resolve(u"The connection was stopped before it was established."_s);
    }
    if (!m_destroying) emit closed(QString());
}

void HubConnection::teardownSocket(bool graceful) {
    QWebSocket* socket = std::exchange(m_socket, nullptr);
    if (!socket) return;
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (graceful && socket->state() == QAbstractSocket::ConnectedState) {
        // Let the closing handshake finish on its own, without holding up this connection.
        socket->setParent(nullptr);
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(2000, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        socket->close();
        return;
    }
    socket->abort();
    socket->deleteLater();
}

void HubConnection::failPending(const QString& reason) {
    // Each caller resumes at once and may call back into us: work on a detached list.
    const auto pending = std::exchange(m_pending, {});
    for (const auto& p : pending) p->resolve(transportFailure(reason));
}
