// Each test control, through the test/ routes and through the C++ API.
#include "devserver_fixture.h"

namespace devserver::test {
namespace {

// Puts a development server's test controls to work and checks what each one does to ordinary
// requests and hub connections. Two users are signed in before each fixture test; a control is
// then applied either by posting to a test/ route or by calling the server object directly. Its
// effect is read from later HTTP answers or from the records a hub peer has collected. Hub traffic
// arrives on its own time, so tests wait for an event or a short pause before judging it. The
// final test builds its own server, with default options, and uses none of the fixture.
class TestControlsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        lan = http->login("lan.tran");
        minh = http->login("minh.le");
    }
    Session lan, minh;
};

TEST_F(TestControlsTest, ForcedAnswersApplyToTheNextRequestsOnly) {
    // The rule names the route by its {id} pattern, while the requests below carry a real
    // conversation id, so matching works on the route and not on the literal text.
    ASSERT_EQ(http->post("test/routes", {{"path", "api/conversations/{id}/messages"},
                                         {"status", 502},
                                         {"html", true},
                                         {"count", 2}})
                  .status,
              204);
    const QString path = "api/conversations/" + directLanMinh(lan) + "/messages";
    for (int i = 0; i < 2; ++i) {
        const HttpResult r = http->get(path, lan.accessToken);
        EXPECT_EQ(r.status, 502);
        EXPECT_TRUE(r.text().trimmed().startsWith(QLatin1Char('<')));
    }
    // The count of 2 was spent in the loop, so the third request reaches the real handler.
    EXPECT_EQ(http->get(path, lan.accessToken).status, 200);

    // Fields in order: path, method, status, body, content type, delay in milliseconds, and how
    // many requests the rule answers.
    server->forceRoute(
        {"api/chat-settings", "GET", 400, "Máy chủ bận", "text/plain; charset=utf-8", 0, 1});
    const HttpResult plain = http->get("api/chat-settings", lan.accessToken);
    EXPECT_EQ(plain.status, 400);
    EXPECT_EQ(plain.text(), QStringLiteral("Máy chủ bận"));
    // A rule for another method leaves this one alone.
    server->forceRoute({"api/chat-settings", "POST", 500, {}, {}, 0, -1});
    EXPECT_EQ(http->get("api/chat-settings", lan.accessToken).status, 200);
    ASSERT_EQ(http->post("test/routes/clear", {}).status, 204);
}

TEST_F(TestControlsTest, DelayedAnswerOutlastsAClientTimeoutAndTheServerCarriesOn) {
    // Nothing but a 400 ms delay is set here: no method, status or body is given. The client below
    // gives up after 100 ms, well before the answer is due.
    server->forceRoute({"api/users/online", {}, 0, {}, {}, 400, 1});
    const HttpResult late =
        http->send("GET", "api/users/online", QByteArray(), lan.accessToken, {}, 100);
    // Status 0 means no HTTP answer arrived at all; the reason is in the network error.
    EXPECT_EQ(late.status, 0);
    EXPECT_NE(late.error, QNetworkReply::NoError);
    QTest::qWait(450);  // the delayed answer finds its client gone
    // The rule's count of 1 went to the abandoned request, so this one is answered without the
    // delay and shows the server still works.
    EXPECT_EQ(http->get("api/users/online", lan.accessToken).status, 200);
}

TEST_F(TestControlsTest, CountsRequestsPerPathAndRoute) {
    // The logins in SetUp are requests too; resetting makes the counts below start from here.
    ASSERT_EQ(http->post("test/requests/reset", {}).status, 204);
    const QString id = directLanMinh(lan);
    http->get("api/conversations/" + id + "/receipts", lan.accessToken);
    http->get("api/conversations/" + id + "/receipts", lan.accessToken);
    const QJsonObject counts = http->get("test/requests").object();
    // One request is counted under two keys, the route pattern and the literal path, so two
    // requests give 2 under each.
    EXPECT_EQ(counts.value("GET api/conversations/{id}/receipts").toInt(), 2);
    EXPECT_EQ(counts.value("GET api/conversations/" + id + "/receipts").toInt(), 2);
    // This single request is the one directLanMinh made to look up the id. Another lookup after
    // the reset would raise the count.
    EXPECT_EQ(server->requestCount("GET api/conversations"), 1);
}

TEST_F(TestControlsTest, ClockShiftMovesTokenExpiry) {
    const HttpResult shifted = http->post("test/clock", {{"shiftMs", 3600 * 1000}});
    ASSERT_EQ(shifted.status, 200);
    EXPECT_EQ(shifted.object().value("offsetMs").toInteger(), 3600 * 1000);
    // The token was issued before the shift, so with the clock 3,600,000 ms (one hour) ahead it is
    // already past its expiry.
    EXPECT_EQ(http->get("api/auth/me", lan.accessToken).status, 401);
}

TEST_F(TestControlsTest, SsoMintAndRevocation) {
    const QString sso =
        http->post("test/sso", {{"username", "minh.le"}}).object().value("ssoToken").toString();
    EXPECT_EQ(http->post("api/auth/sso", {{"ssoToken", sso}}).status, 200);

    ASSERT_EQ(http->post("test/revoke", {{"username", "lan.tran"}}).status, 204);
    EXPECT_EQ(http->get("api/auth/me", lan.accessToken).status, 401);
    // Revoking ends the refresh token as well as the access token, so the client cannot quietly
    // renew its session.
    EXPECT_EQ(http->post("api/auth/refresh", {{"refreshToken", lan.refreshToken}}).status, 401);
    EXPECT_EQ(http->get("api/auth/me", minh.accessToken).status, 200);
    // Only tokens issued before the revocation are affected: the account itself can sign in again.
    EXPECT_EQ(http->get("api/auth/me", http->login("lan.tran").accessToken).status, 200);
    EXPECT_EQ(http->post("test/revoke", {{"username", "ghost"}}).status, 404);
}

TEST_F(TestControlsTest, DropClosesOrCutsTheUsersConnections) {
    auto a = connect(lan);
    auto b = connect(minh);
    const HttpResult r = http->post("test/hub/drop", {{"username", "lan.tran"},
                                                      {"close", true},
                                                      {"error", "Máy chủ khởi động lại"},
                                                      {"allowReconnect", true}});
    EXPECT_EQ(r.object().value("connections").toInt(), 1);
    ASSERT_TRUE(korvi::test::waitUntil([&] { return a->disconnected; }));
    // The close record must be the very last one received, carrying the error text and the
    // reconnect flag exactly as posted.
    EXPECT_EQ(
        a->records.last(),
        (QJsonObject{{"type", 7}, {"error", "Máy chủ khởi động lại"}, {"allowReconnect", true}}));
    // The other user's link has to survive the first drop, both to see this event and to be
    // dropped separately below.
    ASSERT_TRUE(b->waitEvent("UserOffline"));

    EXPECT_EQ(server->dropUser(minh.userId), 1);  // no close message: the link just breaks
    ASSERT_TRUE(korvi::test::waitUntil([&] { return b->disconnected; }));
    EXPECT_NE(b->records.last().value("type").toInt(), 7);
}

TEST_F(TestControlsTest, SilencedConnectionGetsNothingUntilUnsilenced) {
    auto a = connect(lan);
    auto b = connect(minh);
    ASSERT_EQ(http->post("test/hub/silence", {{"username", "minh.le"}})
                  .object()
                  .value("connections")
                  .toInt(),
              1);
    const QString direct = directLanMinh(lan);
    a->invoke("SendMessage",
              {QJsonObject{{"conversationId", direct}, {"content", "Có ai không?"}, {"type", 0}}});
    // Sent without waiting for a completion, since a silenced connection would never receive one
    // and invoke would wait for it.
    b->send({{"type", 1},
             {"invocationId", "x"},
             {"target", "MarkConversationRead"},
             {"arguments", QJsonArray{direct}}});
    // The next two checks are for absence, so the events need time to arrive first; without the
    // pause they would pass trivially.
    HubPeer::settle(300);
    EXPECT_TRUE(b->events("ReceiveMessage").isEmpty());
    EXPECT_TRUE(a->events("MessagesRead").isEmpty());  // the silenced call was never handled

    server->silenceUser(minh.userId, false);
    a->invoke("SendMessage",
              {QJsonObject{{"conversationId", direct}, {"content", "Giờ thì sao?"}, {"type", 0}}});
    ASSERT_TRUE(b->waitEvent("ReceiveMessage"));
    // The first event's first argument is the second message, so what was sent during the silence
    // was lost, not held back and delivered later.
    EXPECT_EQ(b->events("ReceiveMessage")[0][0].toObject().value("content").toString(),
              QStringLiteral("Giờ thì sao?"));
}

// Pings every 100 ms, so a stalled link shows it is still alive.
class StallTest : public TestControlsTest {
protected:
    DevServerOptions options() override {
        // Starting from the parent's options keeps its other settings, including the test routes
        // this fixture's test posts to.
        DevServerOptions o = TestControlsTest::options();
        o.pingIntervalMs = 100;
        return o;
    }
};

TEST_F(StallTest, StalledConnectionHandlesCallsAndPingsButAnswersNothing) {
    auto a = connect(lan);
    auto b = connect(minh);
    ASSERT_EQ(http->post("test/hub/stall", {{"username", "lan.tran"}})
                  .object()
                  .value("connections")
                  .toInt(),
              1);
    // A plain send again: the call is handled, but its completion never comes back to this
    // connection.
    a->send({{"type", 1},
             {"invocationId", "1"},
             {"target", "SendMessage"},
             {"arguments", QJsonArray{QJsonObject{{"conversationId", directLanMinh(lan)},
                                                  {"content", "Đến nơi chưa?"},
                                                  {"type", 0},
                                                  {"clientId", "c-stall"}}}}});
    ASSERT_TRUE(b->waitEvent("ReceiveMessage"));  // handled and broadcast
    const auto pings = [&] {
        return std::count_if(a->records.cbegin(), a->records.cend(),
                             [](const QJsonObject& r) { return r.value("type").toInt() == 6; });
    };
    // Pings sent after the call was handled still arrive; its completion and echo never do.
    const auto seen = pings();
    // Records arrive in order on one connection, so a completion or echo sent when the call was
    // handled would show up ahead of later pings. Waiting for two more makes the absence checks
    // below meaningful.
    ASSERT_TRUE(korvi::test::waitUntil([&] { return pings() >= seen + 2; }));
    EXPECT_TRUE(std::none_of(a->records.cbegin(), a->records.cend(),
                             [](const QJsonObject& r) { return r.value("type").toInt() == 3; }));
    EXPECT_TRUE(a->events("ReceiveMessage").isEmpty());
    EXPECT_FALSE(a->disconnected);
}

TEST_F(TestControlsTest, RefusedHubConnectionsForAWhile) {
    ASSERT_EQ(http->post("test/hub/refuse", {{"ms", 300}}).status, 204);
    HubPeer refused;
    EXPECT_FALSE(refused.open(server->url(), lan.accessToken));
    // The refusal lasts 300 ms from the post above, so this wait outlasts it.
    QTest::qWait(350);
    HubPeer accepted;
    EXPECT_TRUE(accepted.open(server->url(), lan.accessToken));
}

TEST_F(TestControlsTest, ForcedAnswerOnTheHubOpeningRequest) {
    // The hub's opening request is ordinary HTTP, so a forced route applies to it too. With a
    // count of 1 the first attempt fails and the second goes through.
    server->forceRoute({"hubs/chat", {}, 502, "<html>Bad Gateway</html>", "text/html", 0, 1});
    HubPeer refused;
    EXPECT_FALSE(refused.open(server->url(), lan.accessToken));
    HubPeer accepted;
    EXPECT_TRUE(accepted.open(server->url(), lan.accessToken));
}

TEST_F(TestControlsTest, PushAnyEventToAUser) {
    auto a = connect(lan);
    auto b = connect(minh);
    const QJsonArray args{"c-x", "Tên", 42};
    EXPECT_EQ(http->post("test/hub/push",
                         {{"username", "lan.tran"}, {"target", "Whatever"}, {"arguments", args}})
                  .object()
                  .value("connections")
                  .toInt(),
              1);
    ASSERT_TRUE(a->waitEvent("Whatever"));
    // Index 0 is the whole argument list of the first event: strings and number come through
    // unchanged, under an event name made up for the test.
    EXPECT_EQ(a->events("Whatever")[0], args);
    EXPECT_EQ(server->pushEvent(minh.userId, "UserOnline", {"u-1"}), 1);
    ASSERT_TRUE(b->waitEvent("UserOnline"));
    EXPECT_TRUE(b->events("Whatever").isEmpty());
}

// A refusing conversation turns new messages and files away; others carry on; undone on request.
TEST_F(TestControlsTest, ARefusingConversationTurnsMessagesAwayUntilUndone) {
    auto a = connect(lan);
    const QString direct = directLanMinh(lan);
    // Returns the call's completion, which holds an "error" member only when the call failed.
    auto text = [&](const QString& content) {
        return a->invoke(
            "SendMessage",
            {QJsonObject{{"conversationId", direct}, {"content", content}, {"type", 0}}});
    };
    EXPECT_EQ(http->post("test/conversations/refuse", {{"conversationId", direct}}).status, 204);
    EXPECT_EQ(text("Bị từ chối").value("error").toString(),
              QStringLiteral("An unexpected error occurred invoking 'SendMessage' on the server. "
                             "HubException: Hội thoại đang tạm ngừng nhận tin nhắn"));
    const QJsonObject file{{"id", "f-1"},
                           {"fileName", "a.txt"},
                           {"contentType", "text/plain"},
                           {"url", "api/files/f-1"},
                           {"fileSize", 3}};
    EXPECT_TRUE(a->invoke("NotifyFileUploaded", {direct, file}).contains("error"));

    server->refuseMessagesIn(direct, false);
    // The same conversation accepts messages again once the refusal is switched off.
    EXPECT_FALSE(text("Được nhận").contains("error"));
}

// Uses its own server and client, not the fixture, so that the default options apply: no test
// routes and no seeded users.
TEST(TestControlsOff, RoutesAbsentWithoutTheFlag) {
    DevServer server(DevServerOptions{});
    ASSERT_TRUE(server.start());
    Http http(server.url());
    EXPECT_EQ(http.post("test/sso", {{"username", "lan.tran"}}).status, 404);
    EXPECT_EQ(http.post("api/auth/login", {{"username", "lan.tran"}, {"password", "demo"}}).status,
              401);  // empty seed
    // Users added through the API can sign in and reach the hub.
    const QString id = server.addUser("an.vo", QStringLiteral("Võ An"), "pw");
    const Session an = http.login("an.vo", "pw");
    // The id returned when the user was added is the one the login reports.
    EXPECT_EQ(an.userId, id);
    EXPECT_TRUE(http.get("api/conversations", an.accessToken).array().isEmpty());
    HubPeer hub;
    EXPECT_TRUE(hub.open(server.url(), an.accessToken));
}

}  // namespace
}  // namespace devserver::test
