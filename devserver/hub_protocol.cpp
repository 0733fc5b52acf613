#include "hub_protocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QWebSocket>

namespace devserver {

Q_LOGGING_CATEGORY(lcHub, "devserver.hub")

namespace {

constexpr char kRecordSeparator = '\x1e';

enum MessageType {
    kInvocation = 1,
    kStreamItem = 2,
    kCompletion = 3,
    kStreamInvocation = 4,
    kCancelInvocation = 5,
    kPing = 6,
    kClose = 7,
    kAck = 8,
    kSequence = 9,
};

}  // namespace

HubConnection::HubConnection(QWebSocket* socket, QString userId, QString connectionId,
                             Timing timing, QObject* parent)
    : QObject(parent),
      socket_(socket),
      userId_(std::move(userId)),
      connectionId_(std::move(connectionId)),
      timing_(timing) {
    socket->setParent(this);
    connect(socket, &QWebSocket::textMessageReceived, this, &HubConnection::onText);
    connect(socket, &QWebSocket::binaryMessageReceived, this, &HubConnection::onBinary);
    connect(socket, &QWebSocket::disconnected, this, &HubConnection::finish);

    pingTimer_.setInterval(timing_.pingIntervalMs);
    connect(&pingTimer_, &QTimer::timeout, this, [this] {
        sendRecord(QJsonObject{{"type", kPing}});
    });
    timeoutTimer_.setSingleShot(true);
    timeoutTimer_.setInterval(timing_.clientTimeoutMs);
    connect(&timeoutTimer_, &QTimer::timeout, this, [this] {
        close(QStringLiteral("Server timeout elapsed without receiving a message from the client."),
              true);
    });
    handshakeTimer_.setSingleShot(true);
    connect(&handshakeTimer_, &QTimer::timeout, this, [this] {
        qCInfo(lcHub) << "handshake timed out for" << connectionId_;
        abort();
    });
    handshakeTimer_.start(timing_.handshakeTimeoutMs);
}

HubConnection::~HubConnection() = default;

void HubConnection::setSilenced(bool silenced) {
    silenced_ = silenced;
    // A dead link cannot tell us that the client went quiet.
    if (silenced)
        timeoutTimer_.stop();
    else if (ready_ && !closed_)
        timeoutTimer_.start();
}

void HubConnection::sendRecord(const QJsonObject& message) {
    if (closed_ || silenced_ || !socket_) return;
    if (stalled_ && message.value("type").toInt() != kPing) return;
    socket_->sendTextMessage(QString::fromUtf8(
        QJsonDocument(message).toJson(QJsonDocument::Compact) + kRecordSeparator));
}

void HubConnection::sendEvent(const QString& target, const QJsonArray& arguments) {
    if (!ready_) return;
    sendRecord(QJsonObject{{"type", kInvocation}, {"target", target}, {"arguments", arguments}});
}

void HubConnection::sendCompletion(const QString& invocationId,
                                   const std::optional<QJsonValue>& result) {
    QJsonObject message{{"type", kCompletion}, {"invocationId", invocationId}};
    if (result) message.insert("result", *result);
    sendRecord(message);
}

void HubConnection::sendCompletionError(const QString& invocationId, const QString& error) {
    sendRecord(
        QJsonObject{{"type", kCompletion}, {"invocationId", invocationId}, {"error", error}});
}

void HubConnection::close(const QString& error, bool allowReconnect) {
    if (closed_ || !socket_) return;
    QJsonObject message{{"type", kClose}};
    if (!error.isEmpty()) message.insert("error", error);
    if (allowReconnect) message.insert("allowReconnect", true);
    sendRecord(message);
    socket_->close(QWebSocketProtocol::CloseCodeNormal);
    finish();
}

void HubConnection::abort() {
    if (socket_) socket_->abort();
    finish();
}

void HubConnection::finish() {
    if (closed_) return;
    closed_ = true;
    pingTimer_.stop();
    timeoutTimer_.stop();
    handshakeTimer_.stop();
    emit closed(this);
}

void HubConnection::onBinary(const QByteArray&) {
    if (silenced_) return;
    protocolError(QStringLiteral("Binary frames are not part of the JSON hub protocol."));
}

void HubConnection::onText(const QString& text) {
    if (closed_ || silenced_) return;
    if (ready_) timeoutTimer_.start();
    buffer_ += text.toUtf8();
    qsizetype at;
    while (!closed_ && (at = buffer_.indexOf(kRecordSeparator)) >= 0) {
        const QByteArray record = buffer_.left(at);
        buffer_.remove(0, at + 1);
        if (ready_)
            handleRecord(record);
        else
            handleHandshake(record);
    }
    if (!ready_ && buffer_.size() > 64 * 1024) abort();
}

void HubConnection::handleHandshake(const QByteArray& record) {
    handshakeTimer_.stop();
    const QJsonDocument doc = QJsonDocument::fromJson(record);
    QString error;
    if (!doc.isObject()) {
        error = QStringLiteral("Handshake request could not be parsed.");
    } else {
        const QJsonObject o = doc.object();
        const QJsonValue protocol = o.value("protocol");
        const QJsonValue version = o.value("version");
        if (!protocol.isString() || !version.isDouble())
            error = QStringLiteral("Handshake request is missing 'protocol' or 'version'.");
        else if (protocol.toString() != QLatin1String("json"))
            error = QStringLiteral("The protocol '%1' is not supported.").arg(protocol.toString());
        else if (version.toInt() != 1)
            error = QStringLiteral("The server does not support version %1 of the 'json' protocol.")
                        .arg(version.toInt());
    }
    if (!error.isEmpty()) {
        if (socket_) {
            socket_->sendTextMessage(QString::fromUtf8(
                QJsonDocument(QJsonObject{{"error", error}}).toJson(QJsonDocument::Compact) +
                kRecordSeparator));
            socket_->close(QWebSocketProtocol::CloseCodeNormal);
        }
        finish();
        return;
    }
    if (socket_) socket_->sendTextMessage(QStringLiteral("{}") + QChar(kRecordSeparator));
    ready_ = true;
    pingTimer_.start();
    timeoutTimer_.start();
    emit ready(this);
}

void HubConnection::protocolError(const QString& reason) {
    qCInfo(lcHub) << "protocol error on" << connectionId_ << reason;
    close(QStringLiteral("Connection closed with an error. InvalidDataException: %1").arg(reason),
          false);
}

void HubConnection::handleRecord(const QByteArray& record) {
    const QJsonDocument doc = QJsonDocument::fromJson(record);
    if (!doc.isObject()) return protocolError(QStringLiteral("Error reading JSON."));
    const QJsonObject o = doc.object();
    const QJsonValue type = o.value("type");
    if (!type.isDouble()) return protocolError(QStringLiteral("Missing required property 'type'."));
    switch (type.toInt()) {
        case kInvocation:
        case kStreamInvocation: {
            const QJsonValue target = o.value("target");
            const QJsonValue arguments = o.value("arguments");
            const QJsonValue id = o.value("invocationId");
            if (!target.isString())
                return protocolError(QStringLiteral("Missing required property 'target'."));
            if (!arguments.isArray())
                return protocolError(QStringLiteral("Missing required property 'arguments'."));
            if (!id.isUndefined() && !id.isString())
                return protocolError(
                    QStringLiteral("Expected 'invocationId' to be of type String."));
            if (type.toInt() == kStreamInvocation) {
                sendCompletionError(
                    id.toString(),
                    QStringLiteral("The client attempted to invoke the non-streaming "
                                   "'%1' method with a streaming invocation.")
                        .arg(target.toString()));
                return;
            }
            emit invoked(this, id.toString(), target.toString(), arguments.toArray());
            return;
        }
        case kPing:
        case kCompletion:
        case kStreamItem:
        case kCancelInvocation:
        case kAck:
        case kSequence:
            return;  // nothing streams here, and any message already counts as a sign of life
        case kClose:
            if (socket_) socket_->close(QWebSocketProtocol::CloseCodeNormal);
            finish();
            return;
        default:
            return protocolError(QStringLiteral("Unknown message type: %1.").arg(type.toInt()));
    }
}

}  // namespace devserver
