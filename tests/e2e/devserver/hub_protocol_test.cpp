// The SignalR JSON hub protocol as the hub speaks it: the opening request, the handshake,
// completions and their errors, pings, timeouts and the close message.
#include <QTcpSocket>

#include "devserver_fixture.h"

namespace devserver::test {
namespace {

class HubProtocolTest : public DevServerTest {
protected:
    DevServerOptions options() override {
        DevServerOptions o = DevServerTest::options();
        o.pingIntervalMs = 100;
        o.clientTimeoutMs = 600;
        o.handshakeTimeoutMs = 300;
        return o;
    }
    void SetUp() override {
        DevServerTest::SetUp();
        lan = http->login("lan.tran");
    }
    // Sends a raw opening request and returns the status line the server answers with.
    QByteArray openingStatus(const QByteArray& target, const QByteArray& extraHeaders) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        EXPECT_TRUE(socket.waitForConnected(2000));
        socket.write("GET /" + target +
                     " HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\n"
                     "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                     "Sec-WebSocket-Version: 13\r\n" +
                     extraHeaders + "\r\n");
        korvi::test::waitUntil([&] { return socket.canReadLine(); });
        return socket.readLine().trimmed();
    }
    Session lan;
};

TEST_F(HubProtocolTest, OpeningRequestIsCheckedBeforeTheUpgrade) {
    const QByteArray bearer = "Authorization: Bearer " + lan.accessToken.toUtf8() + "\r\n";
    EXPECT_EQ(openingStatus("hubs/chat", bearer), "HTTP/1.1 101 Switching Protocols");
    EXPECT_EQ(openingStatus("hubs/chat?access_token=" + lan.accessToken.toUtf8(), {}),
              "HTTP/1.1 101 Switching Protocols");
    EXPECT_EQ(openingStatus("hubs/chat", {}), "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(openingStatus("hubs/chat", "Authorization: Bearer nope\r\n"),
              "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(openingStatus("hubs/other", bearer), "HTTP/1.1 404 Not Found");
}

TEST_F(HubProtocolTest, HandshakeThenServerPings) {
    HubPeer peer;
    ASSERT_TRUE(peer.open(server->url(), lan.accessToken));
    EXPECT_EQ(peer.raw.first(), QStringLiteral("{}\x1e"));
    ASSERT_TRUE(korvi::test::waitUntil([&] { return peer.raw.size() > 1; }));
    EXPECT_EQ(peer.raw[1], QStringLiteral("{\"type\":6}\x1e"));
    EXPECT_TRUE(korvi::test::waitUntil([&] {
        return std::count_if(peer.records.cbegin(), peer.records.cend(), [](const QJsonObject& r) {
                   return r.value("type").toInt() == 6;
               }) >= 2;
    }));
}

TEST_F(HubProtocolTest, RecordsMayShareOrSpanFrames) {
    HubPeer peer;
    ASSERT_TRUE(peer.open(server->url(), lan.accessToken));
    const QString rs(QChar(HubPeer::kRs));
    const QString direct = directLanMinh(lan);
    const QString read = QStringLiteral(
                             "{\"type\":1,\"invocationId\":\"%1\",\"target\":"
                             "\"MarkConversationRead\",\"arguments\":[\"%2\"]}")
                             .arg("%1", direct);
    peer.sendRaw(read.arg("a") + rs + read.arg("b") + rs);  // two records, one frame
    const QString split = read.arg("c") + rs;
    peer.sendRaw(split.left(20));  // one record, two frames
    peer.sendRaw(split.mid(20));
    auto completed = [&](const QString& id) {
        return std::any_of(peer.records.cbegin(), peer.records.cend(), [&](const QJsonObject& r) {
            return r.value("type").toInt() == 3 && r.value("invocationId").toString() == id &&
                   !r.contains("error");
        });
    };
    EXPECT_TRUE(
        korvi::test::waitUntil([&] { return completed("a") && completed("b") && completed("c"); }));
    for (const QString& frame : peer.raw) EXPECT_TRUE(frame.endsWith(rs)) << frame.toStdString();
}

TEST_F(HubProtocolTest, BadHandshakesGetAnErrorAndAClose) {
    const QString cases[] = {
        QStringLiteral("{\"protocol\":\"messagepack\",\"version\":1}"),
        QStringLiteral("{\"protocol\":\"json\",\"version\":2}"),
        QStringLiteral("{\"protocol\":\"json\""),
    };
    for (const QString& handshake : cases) {
        HubPeer peer;
        ASSERT_TRUE(peer.open(server->url(), lan.accessToken, false));
        peer.sendRaw(handshake + QChar(HubPeer::kRs));
        ASSERT_TRUE(korvi::test::waitUntil([&] { return peer.disconnected; }))
            << handshake.toStdString();
        ASSERT_EQ(peer.records.size(), 1);
        EXPECT_FALSE(peer.records.first().value("error").toString().isEmpty());
    }
    EXPECT_EQ(server->hubConnectionCount(lan.userId), 0);
}

TEST_F(HubProtocolTest, NoHandshakeInTimeDropsTheSocket) {
    HubPeer peer;
    ASSERT_TRUE(peer.open(server->url(), lan.accessToken, false));
    EXPECT_TRUE(korvi::test::waitUntil([&] { return peer.disconnected; }));
    EXPECT_TRUE(peer.records.isEmpty());
}

TEST_F(HubProtocolTest, CompletionErrorsAreWordedLikeASignalRServer) {
    HubPeer peer;
    ASSERT_TRUE(peer.open(server->url(), lan.accessToken));
    struct Case {
        QString target;
        QJsonArray args;
        QString error;
    };
    const Case cases[] = {
        {"Nope", {}, "Unknown hub method 'Nope'"},
        {"SendMessage", {}, "Failed to invoke 'SendMessage' due to an error on the server."},
        {"DeleteMessage",
         {1, 2},
         "Failed to invoke 'DeleteMessage' due to an error on the server."},
        {"SendMessage",
         {QJsonObject{{"conversationId", "nope"}, {"content", "x"}, {"type", 0}}},
         "An unexpected error occurred invoking 'SendMessage' on the server. HubException: "
         "Không tìm thấy cuộc trò chuyện"},
    };
    for (const Case& c : cases) {
        const QJsonObject completion = peer.invoke(c.target, c.args);
        EXPECT_EQ(completion.value("error").toString(), c.error) << c.target.toStdString();
        EXPECT_FALSE(completion.contains("result"));
    }
    // Without an invocation id nothing comes back, not even an error.
    const qsizetype before = peer.records.size();
    peer.send({{"type", 1}, {"target", "Nope"}, {"arguments", QJsonArray()}});
    HubPeer::settle();
    for (qsizetype i = before; i < peer.records.size(); ++i)
        EXPECT_NE(peer.records[i].value("type").toInt(), 3);
}

TEST_F(HubProtocolTest, ResultsAndVoidCompletions) {
    HubPeer peer;
    ASSERT_TRUE(peer.open(server->url(), lan.accessToken));
    const QJsonObject read = peer.invoke("MarkConversationRead", {directLanMinh(lan)});
    EXPECT_EQ(read.value("type").toInt(), 3);
    EXPECT_FALSE(read.contains("error"));
    EXPECT_FALSE(read.contains("result"));
    const QJsonObject open = peer.invoke("OpenDirectConversation", {server->userIdOf("minh.le")});
    EXPECT_EQ(open.value("result").toObject().value("id").toString(), directLanMinh(lan));
}

TEST_F(HubProtocolTest, MalformedMessagesCloseWithAnError) {
    for (const QString& message : {QStringLiteral("{\"type\":99}"), QStringLiteral("not json"),
                                   QStringLiteral("{\"type\":1,\"arguments\":[]}")}) {
        HubPeer peer;
        ASSERT_TRUE(peer.open(server->url(), lan.accessToken));
        peer.sendRaw(message + QChar(HubPeer::kRs));
        ASSERT_TRUE(korvi::test::waitUntil([&] { return peer.disconnected; }))
            << message.toStdString();
        const QJsonObject close = peer.records.last();
        EXPECT_EQ(close.value("type").toInt(), 7);
        EXPECT_TRUE(close.value("error").toString().startsWith(
            QLatin1String("Connection closed with an error.")));
    }
}

TEST_F(HubProtocolTest, StreamingInvocationIsRefused) {
    HubPeer peer;
    ASSERT_TRUE(peer.open(server->url(), lan.accessToken));
    peer.send({{"type", 4},
               {"invocationId", "s1"},
               {"target", "SendMessage"},
               {"arguments", QJsonArray()}});
    ASSERT_TRUE(
        korvi::test::waitUntil([&] { return peer.records.last().value("invocationId") == "s1"; }));
    EXPECT_TRUE(peer.records.last().value("error").toString().contains(QLatin1String("streaming")));
}

TEST_F(HubProtocolTest, ClientCloseAndSilenceEndTheConnection) {
    HubPeer closing;
    ASSERT_TRUE(closing.open(server->url(), lan.accessToken));
    HubPeer quiet;
    ASSERT_TRUE(quiet.open(server->url(), lan.accessToken));
    EXPECT_EQ(server->hubConnectionCount(lan.userId), 2);

    closing.send({{"type", 7}});
    EXPECT_TRUE(korvi::test::waitUntil([&] { return closing.disconnected; }));

    // The other peer never pings: after the client timeout the server closes, allowing a reconnect.
    ASSERT_TRUE(korvi::test::waitUntil([&] { return quiet.disconnected; }));
    const QJsonObject close = quiet.records.last();
    EXPECT_EQ(close.value("type").toInt(), 7);
    EXPECT_TRUE(close.value("allowReconnect").toBool());
    EXPECT_EQ(server->hubConnectionCount(lan.userId), 0);
}

TEST_F(HubProtocolTest, PingsKeepAClientAlive) {
    HubPeer peer;
    ASSERT_TRUE(peer.open(server->url(), lan.accessToken));
    QTimer pinger;
    QObject::connect(&pinger, &QTimer::timeout, [&] { peer.send({{"type", 6}}); });
    pinger.start(150);
    QTest::qWait(900);  // half again the 600 ms client timeout
    EXPECT_FALSE(peer.disconnected);
    EXPECT_EQ(server->hubConnectionCount(lan.userId), 1);
}

}  // namespace
}  // namespace devserver::test
