#pragma once

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>
#include <memory>

#include "dev_server.h"
#include "test_support.h"

namespace devserver::test {

struct HttpResult {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QHash<QByteArray, QByteArray> headers;  // lower-case names

    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
    QString text() const { return QString::fromUtf8(body); }
};

struct Session {
    QString accessToken;
    QString refreshToken;
    QString userId;
};

// A raw HTTP peer: requests go out exactly as written, nothing is retried or refreshed.
class Http {
public:
    explicit Http(QUrl base) : base_(std::move(base)) {}

    HttpResult send(const QByteArray& method, const QString& path, const QByteArray& body = {},
                    const QString& token = {}, const QByteArray& contentType = "application/json",
                    int timeoutMs = 5000) {
        QNetworkRequest request(base_.resolved(QUrl(path)));
        if (!contentType.isEmpty() && !body.isNull())
            request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setTransferTimeout(timeoutMs);
        QNetworkReply* reply = body.isNull() ? nam_.sendCustomRequest(request, method)
                                             : nam_.sendCustomRequest(request, method, body);
        korvi::test::waitUntil([&] { return reply->isFinished(); }, timeoutMs + 1000);
        HttpResult result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        result.error = reply->error();
        for (const auto& [name, value] : reply->rawHeaderPairs())
            result.headers.insert(name.toLower(), value);
        reply->deleteLater();
        return result;
    }
    HttpResult get(const QString& path, const QString& token = {}) {
        return send("GET", path, QByteArray(), token);
    }
    HttpResult post(const QString& path, const QJsonObject& body, const QString& token = {}) {
        return send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
    }

    Session login(const QString& username, const QString& password = QStringLiteral("demo")) {
        const HttpResult r =
            post("api/auth/login", {{"username", username}, {"password", password}});
        EXPECT_EQ(r.status, 200) << r.text().toStdString();
        const QJsonObject o = r.object();
        return {o.value("accessToken").toString(), o.value("refreshToken").toString(),
                o.value("userId").toString()};
    }

private:
    QUrl base_;
    QNetworkAccessManager nam_;
};

// A raw SignalR JSON hub peer over QWebSocket that records every message it receives.
class HubPeer {
public:
    static constexpr char kRs = '\x1e';

    // Opens the socket; with `handshake` also exchanges the handshake and expects success.
    bool open(const QUrl& base, const QString& token, bool handshake = true) {
        QUrl url = base.resolved(QUrl(QStringLiteral("hubs/chat")));
        url.setScheme(QStringLiteral("ws"));
        QNetworkRequest request(url);
        if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            raw.append(text);
            buffer += text;
            qsizetype at;
            while ((at = buffer.indexOf(QChar(kRs))) >= 0) {
                records.append(QJsonDocument::fromJson(buffer.left(at).toUtf8()).object());
                buffer.remove(0, at + 1);
            }
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { disconnected = true; });
        socket.open(request);
        if (!korvi::test::waitUntil(
                [&] { return socket.state() == QAbstractSocket::ConnectedState || disconnected; }))
            return false;
        if (socket.state() != QAbstractSocket::ConnectedState) return false;
        if (!handshake) return true;
        sendRaw(QStringLiteral("{\"protocol\":\"json\",\"version\":1}") + QChar(kRs));
        if (!korvi::test::waitUntil([&] { return !records.isEmpty(); })) return false;
        return records.first().isEmpty();  // the empty object means success
    }

    void sendRaw(const QString& text) { socket.sendTextMessage(text); }
    void send(const QJsonObject& message) {
        sendRaw(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)) +
                QChar(kRs));
    }

    // Invokes a method and waits for its completion record.
    QJsonObject invoke(const QString& target, const QJsonArray& args) {
        const QString id = QString::number(++nextId_);
        send({{"type", 1}, {"invocationId", id}, {"target", target}, {"arguments", args}});
        QJsonObject completion;
        korvi::test::waitUntil([&] {
            for (const QJsonObject& r : records)
                if (r.value("type").toInt() == 3 && r.value("invocationId").toString() == id) {
                    completion = r;
                    return true;
                }
            return false;
        });
        return completion;
    }

    // The arguments of each received event with this target, in order.
    QList<QJsonArray> events(const QString& target) const {
        QList<QJsonArray> out;
        for (const QJsonObject& r : records)
            if (r.value("type").toInt() == 1 && r.value("target").toString() == target)
                out << r.value("arguments").toArray();
        return out;
    }
    bool waitEvent(const QString& target, int count = 1, int timeoutMs = 3000) {
        return korvi::test::waitUntil([&] { return events(target).size() >= count; }, timeoutMs);
    }
    // Lets queued frames arrive, for checks that something did not happen.
    static void settle(int ms = 150) { QTest::qWait(ms); }

    QWebSocket socket;
    QStringList raw;
    QString buffer;
    QList<QJsonObject> records;
    bool disconnected = false;

private:
    int nextId_ = 0;
};

// Starts a demo-seeded server on a free loopback port with test controls on.
class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override { startServer(options()); }

    virtual DevServerOptions options() {
        DevServerOptions o;
        o.seed = QStringLiteral("demo");
        o.testControls = true;
        o.jwtSecret = "test-secret";
        return o;
    }
    void startServer(const DevServerOptions& o) {
        server = std::make_unique<DevServer>(o);
        ASSERT_TRUE(server->start());
        http = std::make_unique<Http>(server->url());
    }
    std::unique_ptr<HubPeer> connect(const Session& s) {
        auto peer = std::make_unique<HubPeer>();
        EXPECT_TRUE(peer->open(server->url(), s.accessToken));
        return peer;
    }
    // The id of the direct conversation between lan.tran and minh.le, as lan.tran lists it.
    QString directLanMinh(const Session& lan) {
        for (const QJsonValue& v : http->get("api/conversations", lan.accessToken).array())
            if (v.toObject().value("name").toString() == QStringLiteral("Lê Văn Minh"))
                return v.toObject().value("id").toString();
        return {};
    }

    std::unique_ptr<DevServer> server;
    std::unique_ptr<Http> http;
};

}  // namespace devserver::test
