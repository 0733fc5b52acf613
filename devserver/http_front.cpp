#include "http_front.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace devserver {

namespace {

constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr const char* kBusy = "devserverBusy";
constexpr const char* kContinued = "devserverContinued";

struct Head {
    HttpRequest request;
    qsizetype length = 0;  // bytes of the head including the blank line
    QString error;         // non-empty when the head is malformed
    bool http11 = true;
};

bool isToken(const QByteArray& s) {
    if (s.isEmpty()) return false;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c)) return false;
    }
    return true;
}

Head parseHead(const QByteArray& data, qsizetype end) {
    Head head;
    head.length = end + 4;
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QByteArray requestLine = lines.value(0).trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[2].startsWith("HTTP/1.")) {
        head.error = QStringLiteral("Malformed request line");
        return head;
    }
    HttpRequest& r = head.request;
    r.method = parts[0];
    head.http11 = parts[2] != "HTTP/1.0";
    r.target = parts[1];
    QUrl url(QString::fromLatin1(parts[1]));
    if (!url.isValid() ||
        (!parts[1].startsWith('/') && !url.isRelative() && url.scheme().isEmpty())) {
        head.error = QStringLiteral("Malformed request target");
        return head;
    }
    QString path = url.path(QUrl::FullyDecoded);
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    r.path = path;
    // A "+" in a query is a blank, as the real server reads it: only "%2B" is a plus.
    QString query = url.query(QUrl::FullyEncoded);
    query.replace(QLatin1Char('+'), QLatin1String("%20"));
    r.query = QUrlQuery(query);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.startsWith(' ') || line.startsWith('\t') ||
            !isToken(line.left(colon))) {
            head.error = QStringLiteral("Malformed header line");
            return head;
        }
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (r.headers.contains(name))
            r.headers[name] += ", " + value;
        else
            r.headers.insert(name, value);
    }
    if (parts[2] == "HTTP/1.1" && !r.headers.contains("host")) head.error = "Missing Host header";
    return head;
}

// Decodes a chunked body starting at `from`; returns the bytes consumed, 0 while incomplete,
// -1 when malformed.
qsizetype decodeChunked(const QByteArray& data, qsizetype from, QByteArray* body) {
    qsizetype pos = from;
    body->clear();
    for (;;) {
        const qsizetype eol = data.indexOf("\r\n", pos);
        if (eol < 0) return 0;
        QByteArray sizeText = data.mid(pos, eol - pos);
        if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0) sizeText.truncate(semi);
        bool ok = false;
        const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) return -1;
        pos = eol + 2;
        if (size == 0) {
            // Skip trailers up to the blank line.
            const qsizetype end = data.indexOf("\r\n\r\n", pos - 2);
            if (end < 0) return 0;
            return end + 4 - from;
        }
        if (data.size() < pos + size + 2) return 0;
        if (data.mid(pos + size, 2) != "\r\n") return -1;
        body->append(data.mid(pos, size));
        pos += size + 2;
    }
}

}  // namespace

HttpResponse HttpResponse::json(const QByteArray& compactJson, int status) {
    return HttpResponse{status, "application/json; charset=utf-8", compactJson, {}};
}

HttpResponse HttpResponse::text(int status, const QString& message) {
    return HttpResponse{status, "text/plain; charset=utf-8", message.toUtf8(), {}};
}

HttpResponse HttpResponse::bytes(const QByteArray& data, const QByteArray& contentType) {
    return HttpResponse{200, contentType, data, {}};
}

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 101:
            return "Switching Protocols";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 415:
            return "Unsupported Media Type";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "Status";
    }
}

QByteArray serializeResponse(const HttpResponse& response, bool keepAlive) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                     reasonPhrase(response.status) + "\r\n";
    const bool bodyAllowed = response.status != 204 && response.status != 304;
    if (bodyAllowed && !response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    if (bodyAllowed) out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    if (bodyAllowed) out += response.body;
    return out;
}

HttpFront::HttpFront(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &HttpFront::onNewConnection);
}

HttpFront::~HttpFront() = default;

void HttpFront::setTls(const QSslConfiguration& configuration) {
    auto* server = new QSslServer(this);
    server->setSslConfiguration(configuration);
    // A socket appears only once its handshake is done; failed handshakes are simply dropped.
    connect(server, &QTcpServer::pendingConnectionAvailable, this, &HttpFront::onNewConnection);
    delete server_;
    server_ = server;
    tls_ = true;
}

bool HttpFront::listen(const QHostAddress& address, quint16 port) {
    if (!server_->listen(address, port)) return false;
    address_ = address;
    port_ = server_->serverPort();
    return true;
}

quint16 HttpFront::port() const {
    return port_;
}

QHostAddress HttpFront::address() const {
    return address_;
}

void HttpFront::close() {
    server_->close();
}

void HttpFront::refuseConnections(int ms) {
    server_->close();
    // What was already answered still leaves: a server that stops drops connections, not
    // answers it has written (a lost answer to a token refresh would end the session).
    const auto sockets = findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly);
    for (QTcpSocket* socket : sockets) {
        socket->flush();
        socket->abort();
    }
    QTimer::singleShot(ms, this, [this] {
        if (!server_->isListening() && !server_->listen(address_, port_))
            qWarning("devserver: cannot listen again on port %u", unsigned(port_));
    });
}

void HttpFront::answerAndClose(QTcpSocket* socket, const HttpResponse& response) {
    socket->write(serializeResponse(response, false));
    socket->disconnectFromHost();
}

void HttpFront::onNewConnection() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpFront::onReadyRead(QTcpSocket* socket) {
    process(socket);
}

void HttpFront::process(QTcpSocket* socket) {
    if (socket->property(kBusy).toBool() || socket->state() != QAbstractSocket::ConnectedState)
        return;
    const qint64 available = socket->bytesAvailable();
    if (available <= 0) return;
    const QByteArray peeked = socket->peek(qMin<qint64>(available, kMaxHeadBytes + 4));
    const qsizetype headEnd = peeked.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (available > kMaxHeadBytes)
            answerAndClose(socket,
                           HttpResponse::text(431, QStringLiteral("Request head too large")));
        return;
    }
    Head head = parseHead(peeked, headEnd);
    if (!head.error.isEmpty()) {
        answerAndClose(socket, HttpResponse::text(400, head.error));
        return;
    }
    HttpRequest& request = head.request;
    request.peer = socket->peerAddress();

    if (request.header("upgrade").toLower() == "websocket" && upgradeHandler_) {
        // Hand the untouched socket over; from here on the hub owns it.
        disconnect(socket, nullptr, this, nullptr);
        socket->setParent(nullptr);
        upgradeHandler_(request, socket);
        return;
    }

    qsizetype consumed = head.length;
    const QByteArray transferEncoding = request.header("transfer-encoding").toLower();
    if (!transferEncoding.isEmpty()) {
        if (transferEncoding != "chunked") {
            answerAndClose(
                socket, HttpResponse::text(501, QStringLiteral("Unsupported transfer encoding")));
            return;
        }
        const QByteArray all = socket->peek(available);
        const qsizetype used = decodeChunked(all, head.length, &request.body);
        if (used < 0) {
            answerAndClose(socket,
                           HttpResponse::text(400, QStringLiteral("Malformed chunked body")));
            return;
        }
        if (used == 0) {
            if (available > maxBodyBytes_ + kMaxHeadBytes)
                answerAndClose(socket,
                               HttpResponse::text(413, QStringLiteral("Request body too large")));
            else if (request.header("expect").toLower() == "100-continue" &&
                     !socket->property(kContinued).toBool()) {
                socket->setProperty(kContinued, true);
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            return;
        }
        consumed += used;
        socket->read(consumed);
    } else {
        qlonglong length = 0;
        if (request.headers.contains("content-length")) {
            bool ok = false;
            length = request.header("content-length").toLongLong(&ok);
            if (!ok || length < 0) {
                answerAndClose(socket,
                               HttpResponse::text(400, QStringLiteral("Malformed Content-Length")));
                return;
            }
        }
        if (length > maxBodyBytes_) {
            answerAndClose(socket,
                           HttpResponse::text(413, QStringLiteral("Request body too large")));
            return;
        }
        if (available < head.length + length) {
            if (request.header("expect").toLower() == "100-continue" &&
                !socket->property(kContinued).toBool()) {
                socket->setProperty(kContinued, true);
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            return;
        }
        socket->read(head.length);
        request.body = socket->read(length);
    }
    socket->setProperty(kContinued, false);

    const QByteArray connection = request.header("connection").toLower();
    const bool keepAlive =
        head.http11 ? !connection.contains("close") : connection.contains("keep-alive");
    const bool isHead = request.method == "HEAD";

    socket->setProperty(kBusy, true);
    QPointer<QTcpSocket> guard(socket);
    auto done = std::make_shared<bool>(false);
    Reply reply = [this, guard, done, keepAlive, isHead](HttpResponse response) {
        if (*done || !guard) return;
        *done = true;
        QByteArray bytes = serializeResponse(response, keepAlive);
        if (isHead && response.body.size() > 0) bytes.chop(response.body.size());
        guard->write(bytes);
        if (!keepAlive) {
            guard->disconnectFromHost();
            return;
        }
        guard->setProperty(kBusy, false);
        // A pipelined request may already wait in the buffer.
        QTimer::singleShot(0, this, [this, guard] {
            if (guard) process(guard);
        });
    };
    if (requestHandler_)
        requestHandler_(request, reply);
    else
        reply(HttpResponse::text(503, QStringLiteral("Not ready")));
}

}  // namespace devserver
