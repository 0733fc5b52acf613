#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>

class QWebSocket;

namespace devserver {

// One client of the hub, speaking the SignalR JSON hub protocol over a WebSocket: the
// handshake, invocations and completions, pings both ways and the close message.
class HubConnection : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int pingIntervalMs = 15000;      // server pings this often
        int clientTimeoutMs = 30000;     // a client silent for this long is dropped
        int handshakeTimeoutMs = 15000;  // time allowed for the handshake record
    };

    HubConnection(QWebSocket* socket, QString userId, QString connectionId, Timing timing,
                  QObject* parent = nullptr);
    ~HubConnection() override;

    const QString& userId() const { return userId_; }
    const QString& connectionId() const { return connectionId_; }
    bool isReady() const { return ready_ && !closed_; }

    // A server-to-client invocation without id (a hub event).
    void sendEvent(const QString& target, const QJsonArray& arguments);
    void sendCompletion(const QString& invocationId, const std::optional<QJsonValue>& result);
    void sendCompletionError(const QString& invocationId, const QString& error);
    // Sends the close message, then closes the WebSocket.
    void close(const QString& error = {}, bool allowReconnect = false);
    // Drops the connection without a close message, as a broken network would.
    void abort();
    // A silenced connection neither sends nor handles anything, like a dead link.
    void setSilenced(bool silenced);
    bool isSilenced() const { return silenced_; }
    // A stalled connection handles calls and keeps pinging but sends nothing else, as a proxy
    // that lost its way upstream would: the client sees a live link that never answers.
    void setStalled(bool stalled) { stalled_ = stalled; }

signals:
    void ready(devserver::HubConnection* connection);
    void invoked(devserver::HubConnection* connection, const QString& invocationId,
                 const QString& target, const QJsonArray& arguments);
    void closed(devserver::HubConnection* connection);

private:
    void onText(const QString& text);
    void onBinary(const QByteArray& data);
    void handleHandshake(const QByteArray& record);
    void handleRecord(const QByteArray& record);
    void protocolError(const QString& reason);
    void sendRecord(const QJsonObject& message);
    void finish();

    QPointer<QWebSocket> socket_;
    QString userId_;
    QString connectionId_;
    Timing timing_;
    QByteArray buffer_;
    bool ready_ = false;
    bool closed_ = false;
    bool silenced_ = false;
    bool stalled_ = false;
    QTimer pingTimer_;
    QTimer timeoutTimer_;
    QTimer handshakeTimer_;
};

}  // namespace devserver
