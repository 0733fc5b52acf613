#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <memory>

class QSslConfiguration;
class QTcpServer;
class QTcpSocket;

namespace devserver {

// One parsed HTTP/1.1 request. Header names are kept lower-case.
struct HttpRequest {
    QByteArray method;
    QByteArray target;  // as sent: path and query
    QString path;       // decoded path without the leading "/"
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
    QHostAddress peer;
    QHash<QString, QString> params;  // path parameters filled by the router
    QString routePattern;            // the matched route, e.g. "api/conversations/{id}/messages"

    QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
    QString param(const QString& name) const { return params.value(name); }
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static HttpResponse json(const QByteArray& compactJson, int status = 200);
    static HttpResponse text(int status, const QString& message);
    static HttpResponse noContent() { return HttpResponse{204, {}, {}, {}}; }
    static HttpResponse bytes(const QByteArray& data, const QByteArray& contentType);
};

QByteArray reasonPhrase(int status);
// Serialises a response with Content-Length; `keepAlive` decides the Connection header.
QByteArray serializeResponse(const HttpResponse& response, bool keepAlive);

// Answers one request, now or later; calling it after the client went away does nothing.
using Reply = std::function<void(HttpResponse)>;

// A small HTTP/1.1 front: keep-alive, Content-Length and chunked bodies, Expect: 100-continue,
// and WebSocket upgrade requests handed over before a single byte of them is consumed, so the
// hub can refuse an upgrade with a plain HTTP status.
class HttpFront : public QObject {
    Q_OBJECT
public:
    using RequestHandler = std::function<void(HttpRequest&, Reply)>;
    // Takes the socket (its buffer still holds the whole upgrade request) or answers and returns.
    using UpgradeHandler = std::function<void(const HttpRequest& head, QTcpSocket* socket)>;

    explicit HttpFront(QObject* parent = nullptr);
    ~HttpFront() override;

    // With a configuration the front speaks only TLS (HTTPS, and WSS for upgrades). Set before
    // listen.
    void setTls(const QSslConfiguration& configuration);
    bool isTls() const { return tls_; }
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    QHostAddress address() const;
    void close();
    // Stops accepting for a while and drops every open connection, as a restarting server does;
    // the same port listens again afterwards.
    void refuseConnections(int ms);

    void setRequestHandler(RequestHandler handler) { requestHandler_ = std::move(handler); }
    void setUpgradeHandler(UpgradeHandler handler) { upgradeHandler_ = std::move(handler); }
    void setMaxBodyBytes(qint64 bytes) { maxBodyBytes_ = bytes; }

    // Writes an answer on a raw socket (a refused upgrade, a broken request) and closes it.
    static void answerAndClose(QTcpSocket* socket, const HttpResponse& response);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void process(QTcpSocket* socket);

    QTcpServer* server_ = nullptr;
    bool tls_ = false;
    QHostAddress address_;
    quint16 port_ = 0;
    RequestHandler requestHandler_;
    UpgradeHandler upgradeHandler_;
    qint64 maxBodyBytes_ = 256LL * 1024 * 1024;
};

}  // namespace devserver
