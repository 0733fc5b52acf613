#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "services/proxy_auth.h"
#include "services/signalr/hub_frame_reader.h"
#include "services/signalr/retry_policy.h"

class QWebSocket;
struct HubMessage;

struct HubTimings {
    int pingIntervalMs = 15000;      // a ping goes out when nothing else was sent for this long
    int serverTimeoutMs = 30000;     // this long without a message from the server: connection lost
    int handshakeTimeoutMs = 15000;  // opening the socket and the handshake answer together
};

// The outcome of one invocation that waits for the server's completion.
struct HubInvocationResult {
    enum class Failure {
        None,
        Server,     // the server answered with an error; `error` holds its text
        Transport,  // not connected, or the connection was lost before the answer
    };
    Failure failure = Failure::None;
    std::optional<QJsonValue> value;  // the server's result, when it sent one
    QString error;

    bool ok() const { return failure == Failure::None; }
};

// One client connection to a SignalR hub over WebSockets with the JSON hub protocol: no
// negotiation request, the access token in the opening request's Authorization header, pings,
// a server time-out, and reconnection driven by a retry policy after a connection was lost.
class HubConnection : public QObject {
    Q_OBJECT
public:
    enum class State { Disconnected, Connecting, Connected, Reconnecting };
    Q_ENUM(State)

    // How much of the server's stream the socket reads ahead of the events handled.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;

    using AccessTokenSupplier = std::function<QCoro::Task<QString>()>;
    using Handler = std::function<void(const QJsonArray& arguments)>;

    // `url` may use ws, wss, http or https; the web scheme maps to its socket scheme. The token
    // supplier is asked before every attempt, reconnects included. Without a retry policy a lost
    // connection closes.
    HubConnection(QUrl url, AccessTokenSupplier tokens, std::unique_ptr<RetryPolicy> retryPolicy,
                  HubTimings timings = {}, QObject* parent = nullptr);
    ~HubConnection() override;

    // Unencrypted connections (ws, http) are refused unless allowed here, and then only to
    // loopback: development builds and tests.
    void setAllowPlainToLoopback(bool allow) { m_allowPlainToLoopback = allow; }
    // Authorities trusted beside the system's (a development server's own).
    void setExtraAuthorities(const QList<QSslCertificate>& authorities) {
        m_extraAuthorities = authorities;
    }

    // Credentials for a proxy that asks for them; the attempt goes again once they come.
    void setProxyAuth(ProxyAuth* auth) { m_proxyAuth = auth; }

    State state() const { return m_state; }
    const QUrl& url() const { return m_url; }

    // Registers a handler for a server event; the name matches without regard to case.
    void on(const QString& target, Handler handler);

    // Connects; gives the error text of a failed attempt, or nothing when connected.
    QCoro::Task<std::optional<QString>> start();
    // Closes the connection; pending invocations fail. Never fails.
    QCoro::Task<void> stop();
    // Invokes a hub method and waits for its completion. With a time-out, a completion that has
    // not come by then counts the connection as lost (pings may still flow over a link that
    // lost the call): it reconnects, and every pending call fails as a transport failure.
    QCoro::Task<HubInvocationResult> invoke(QString target, QJsonArray arguments,
                                            std::optional<int> completionTimeoutMs = {});
    // Invokes a hub method without waiting for or expecting an answer; false when not connected.
    bool send(const QString& target, const QJsonArray& arguments);

Q_SIGNALS:
    void stateChanged(HubConnection::State state);
    // The connection was lost and reconnection begins; `error` says why.
    void reconnecting(const QString& error);
    void reconnected();
    // The connection ended for good: stopped (empty error), refused a reconnect, or given up.
    void closed(const QString& error);

private:
    void setState(State state);
    void beginAttempt();
    QCoro::Task<void> openWithToken(quint64 attempt);
    QCoro::Task<void> retryAfterProxyRefusal(quint64 attempt, QNetworkProxy proxy, int generation);
    void onSocketText(const QString& text);
    void onSocketGone(const QString& reason);
    void handleHandshake(const QByteArray& record);
    void handleMessage(const HubMessage& message);
    void attemptSucceeded();
    void attemptFailed(const QString& reason);
    void connectionLost(const QString& reason, bool mayReconnect);
    void scheduleReconnect(const QString& reason);
    void stopNow();
    bool sendRecord(const QByteArray& record);
    void teardownSocket(bool graceful);
    void failPending(const QString& reason);

    QUrl m_url;
    AccessTokenSupplier m_tokens;
    std::unique_ptr<RetryPolicy> m_retryPolicy;
    HubTimings m_timings;

    State m_state = State::Disconnected;
    QWebSocket* m_socket = nullptr;
    quint64 m_attempt = 0;  // stale socket and token callbacks compare against it
    bool m_handshakeDone = false;
    bool m_destroying = false;
    bool m_allowPlainToLoopback = false;
    QList<QSslCertificate> m_extraAuthorities;
    QPointer<ProxyAuth> m_proxyAuth;
    HubFrameReader m_reader;
    QTimer m_pingTimer;
    QTimer m_serverTimeout;
    QTimer m_handshakeTimeout;
    QTimer m_retryTimer;
    QElapsedTimer m_lostSince;
    int m_retryCount = 0;
    quint64 m_nextInvocationId = 0;
    QHash<QString, QList<Handler>> m_handlers;  // keyed by the lower-case name

    // A caller waiting for an outcome; resolved once.
    template <typename T>
    struct Waiter;
    std::shared_ptr<Waiter<QString>> m_startWaiter;  // empty text: connected
    QHash<QString, std::shared_ptr<Waiter<HubInvocationResult>>> m_pending;
};
