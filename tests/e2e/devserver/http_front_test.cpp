// The HTTP layer over raw sockets: body framings, 100-continue, keep-alive and bad heads.
#include <QDir>
#include <QHttpMultiPart>
#include <QImage>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "devserver_fixture.h"

namespace devserver::test {
namespace {

class HttpFrontTest : public DevServerTest {
protected:
    // Writes `request` and collects what comes back until `done` says the answer is complete.
    QByteArray exchange(QTcpSocket& socket, const QByteArray& request,
                        const std::function<bool(const QByteArray&)>& done) {
        socket.write(request);
        QByteArray answer;
        korvi::test::waitUntil(
            [&] {
                answer += socket.readAll();
                return done(answer) || socket.state() == QAbstractSocket::UnconnectedState;
            },
            3000);
        return answer;
    }
    static bool hasBody(const QByteArray& answer) {
        const qsizetype end = answer.indexOf("\r\n\r\n");
        const qsizetype at = answer.indexOf("Content-Length: ");
        if (end < 0 || at < 0) return false;
        const int length = answer.mid(at + 16, answer.indexOf("\r\n", at) - at - 16).toInt();
        return answer.size() >= end + 4 + length;
    }
    static QByteArray loginHead(const QByteArray& framing) {
        return "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" +
               framing;
    }
};

TEST_F(HttpFrontTest, ChunkedBodiesAndExpectContinue) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    const QByteArray json = R"({"username":"lan.tran","password":"demo"})";

    const QByteArray chunked =
        exchange(socket,
                 loginHead("Transfer-Encoding: chunked\r\n\r\n") + "10\r\n" + json.left(16) +
                     "\r\n" + QByteArray::number(json.size() - 16, 16) + ";ext=1\r\n" +
                     json.mid(16) + "\r\n0\r\n\r\n",
                 hasBody);
    EXPECT_TRUE(chunked.startsWith("HTTP/1.1 200 OK")) << chunked.left(200).constData();

    // The server invites the body, then answers on the same connection.
    const QByteArray invited = exchange(socket,
                                        loginHead("Expect: 100-continue\r\nContent-Length: " +
                                                  QByteArray::number(json.size()) + "\r\n\r\n"),
                                        [](const QByteArray& a) { return a.contains("\r\n\r\n"); });
    EXPECT_EQ(invited, "HTTP/1.1 100 Continue\r\n\r\n");
    const QByteArray answered = exchange(socket, json, hasBody);
    EXPECT_TRUE(answered.startsWith("HTTP/1.1 200 OK")) << answered.left(200).constData();
}

TEST_F(HttpFrontTest, PipelinedRequestsAreAnsweredInOrder) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    const QByteArray get = "GET /api/chat-settings HTTP/1.1\r\nHost: x\r\n\r\n";
    const QByteArray both = exchange(socket, get + "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n",
                                     [](const QByteArray& a) { return a.contains("Not Found"); });
    EXPECT_TRUE(both.startsWith("HTTP/1.1 401 Unauthorized"));
    EXPECT_GT(both.indexOf("HTTP/1.1 404 Not Found"), 0);
}

TEST_F(HttpFrontTest, BrokenHeadsGet400AndAClose) {
    const QByteArray cases[] = {
        "GARBAGE\r\n\r\n",
        "GET /api/chat-settings HTTP/1.1\r\n\r\n",  // no Host
        "GET /api/chat-settings HTTP/1.1\r\nHost: x\r\nNo colon\r\n\r\n",
        "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n",
        "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
    };
    for (const QByteArray& request : cases) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        ASSERT_TRUE(socket.waitForConnected(2000));
        const QByteArray answer =
            exchange(socket, request, [](const QByteArray&) { return false; });
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 Bad Request")) << request.constData();
        EXPECT_TRUE(answer.contains("Connection: close"));
        EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
    }
}

// Sends `bytes` as the file field "avatar" of a multipart form, as the client's uploads do.
HttpResult uploadPicture(const QUrl& url, const QString& token, const QByteArray& bytes) {
    QNetworkAccessManager nam;
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   R"(form-data; name="avatar"; filename="ảnh.png")");
    part.setHeader(QNetworkRequest::ContentTypeHeader, "image/png");
    part.setBody(bytes);
    form->append(part);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply = nam.post(request, form);
    form->setParent(reply);
    korvi::test::waitUntil([&] { return reply->isFinished(); });
    HttpResult r{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 reply->readAll(),
                 {},
                 {}};
    reply->deleteLater();
    return r;
}

TEST_F(HttpFrontTest, PictureUploadsAsMultipartForms) {
    const Session lan = http->login("lan.tran");
    auto upload = [&](const QString& path, const QByteArray& bytes) {
        return uploadPicture(server->url().resolved(QUrl(path)), lan.accessToken, bytes);
    };
    const QByteArray png = http->get("api/users/" + server->userIdOf("minh.le") + "/avatar").body;
    const HttpResult mine = upload("api/users/avatar", png);
    ASSERT_EQ(mine.status, 200) << mine.text().toStdString();
    EXPECT_EQ(http->get(mine.object().value("avatarUrl").toString()).body, png);
    EXPECT_EQ(upload("api/users/avatar", "not a picture").status, 400);

    QString group;
    for (const QJsonValue& v : http->get("api/conversations", lan.accessToken).array())
        if (v.toObject().value("name") == QStringLiteral("Nhóm Phát triển ứng dụng"))
            group = v.toObject().value("id").toString();
    EXPECT_EQ(upload("api/conversations/" + group + "/avatar", png).status, 204);
    const HttpResult picture = http->get("api/conversations/" + group + "/avatar");
    EXPECT_EQ(picture.body, png);
    EXPECT_EQ(
        http->post("api/conversations/" + group + "/avatar/remove", {}, lan.accessToken).status,
        204);
    EXPECT_EQ(http->get("api/conversations/" + group + "/avatar").status, 404);
}

TEST(DevServerDataDir, UploadsAreKeptInTheDataFolder) {
    QTemporaryDir dir;
    DevServerOptions options;
    options.seed = QStringLiteral("demo");
    options.dataDir = dir.path();
    DevServer server(options);
    ASSERT_TRUE(server.start());
    Http http(server.url());
    const Session lan = http.login("lan.tran");
    const QByteArray png = http.get("api/users/" + lan.userId + "/avatar").body;
    const HttpResult r =
        uploadPicture(server.url().resolved(QUrl("api/users/avatar")), lan.accessToken, png);
    ASSERT_EQ(r.status, 200);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile kept(QDir(dir.path()).filePath(files.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), png);
    EXPECT_EQ(http.get(r.object().value("avatarUrl").toString()).body, png);
}

// The values of every key ending in "url" under `value`: the addresses of pictures and files.
void collectUrls(const QJsonValue& value, QStringList& out) {
    if (value.isArray()) {
        for (const QJsonValue& v : value.toArray()) collectUrls(v, out);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key().endsWith(QLatin1String("url"), Qt::CaseInsensitive) && it->isString() &&
                !it->toString().isEmpty())
                out << it->toString();
            collectUrls(it.value(), out);
        }
    }
}

// Behind another host name (a TLS name, a proxy) the addresses the server writes start with its
// public base, and what follows the base is a path it serves.
TEST(DevServerPublicUrl, PictureAddressesStartWithThePublicBase) {
    struct Case {
        QString option;
        QString base;  // empty: the address it listens on
    };
    const QList<Case> cases{
        {{}, {}},
        {"https://chat.example.test", "https://chat.example.test/"},
        {"https://proxy.example.test/chat/", "https://proxy.example.test/chat/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        DevServerOptions options;
        options.seed = QStringLiteral("demo");
        options.publicBaseUrl = QUrl(c.option);
        DevServer server(options);
        ASSERT_TRUE(server.start());
        const QString base = c.base.isEmpty() ? server.url().toString() : c.base;
        Http http(server.url());
        const Session lan = http.login("lan.tran");

        QStringList urls;
        collectUrls(http.get("api/auth/me", lan.accessToken).object(), urls);
        collectUrls(http.get("api/users/contacts", lan.accessToken).array(), urls);
        const QJsonArray conversations = http.get("api/conversations", lan.accessToken).array();
        collectUrls(conversations, urls);
        for (const QJsonValue& v : conversations) {
            const QString id = v.toObject().value("id").toString();
            collectUrls(http.get("api/conversations/" + id + "/messages", lan.accessToken).array(),
                        urls);
        }
        ASSERT_GT(urls.size(), 10);
        QStringList elsewhere;
        for (const QString& url : urls)
            if (!url.startsWith(base)) elsewhere << url;
        EXPECT_TRUE(elsewhere.isEmpty())
            << elsewhere.size() << " of " << urls.size() << " addresses elsewhere, first "
            << elsewhere.value(0).toStdString();
        const HttpResult picture = http.get(urls.first().mid(base.size()));
        EXPECT_EQ(picture.status, 200) << urls.first().toStdString();
        EXPECT_FALSE(QImage::fromData(picture.body).isNull());
    }
}

}  // namespace
}  // namespace devserver::test
