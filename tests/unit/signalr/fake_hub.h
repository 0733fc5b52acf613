#pragma once

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

// A scripted hub peer on loopback: answers the handshake (unless told not to), records every
// record the client sends, and sends whatever text a test gives it.
class FakeHub : public QObject {
public:
    FakeHub() : m_server(QStringLiteral("fake-hub"), QWebSocketServer::NonSecureMode) {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* socket = m_server.nextPendingConnection()) attach(socket);
        });
    }

    QUrl url() const {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/hubs/chat").arg(m_server.serverPort()));
    }

    // What the server answers to the handshake; empty to stay quiet.
    QString handshakeAnswer = QStringLiteral("{}\x1e");

    // The next this many handshakes are refused with an error.
    int refuseHandshakes = 0;

    int connections = 0;
    QList<QJsonObject> records;  // every record received, handshakes included

    QList<QJsonObject> recordsOfType(int type) const {
        QList<QJsonObject> out;
        for (const QJsonObject& r : records)
            if (r.value(QLatin1String("type")).toInt() == type) out << r;
        return out;
    }

    void sendText(const QString& text) {
        if (m_socket) m_socket->sendTextMessage(text);
    }
    void sendRecord(const QJsonObject& o) {
        sendText(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + QChar(0x1e));
    }
    void abort() {
        if (m_socket) m_socket->abort();
    }
    bool hasClient() const {
        return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
    }

private:
    void attach(QWebSocket* socket) {
        socket->setParent(this);
        m_socket = socket;
        ++connections;
        auto buffer = std::make_shared<QString>();
        auto handshaken = std::make_shared<bool>(false);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, buffer, handshaken](const QString& text) {
                    *buffer += text;
                    qsizetype at;
                    while ((at = buffer->indexOf(QChar(0x1e))) >= 0) {
                        records << QJsonDocument::fromJson(buffer->left(at).toUtf8()).object();
                        buffer->remove(0, at + 1);
                        if (!*handshaken) {
                            *handshaken = true;
                            if (refuseHandshakes > 0) {
                                --refuseHandshakes;
                                sendText(QStringLiteral("{\"error\":\"busy\"}\x1e"));
                            } else if (!handshakeAnswer.isEmpty()) {
                                sendText(handshakeAnswer);
                            }
                        }
                    }
                });
    }

    QWebSocketServer m_server;
    QPointer<QWebSocket> m_socket;
};
