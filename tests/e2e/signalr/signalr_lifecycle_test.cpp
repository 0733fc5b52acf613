// The hub connection's life against the devserver: start, drops, reconnects, silence, refusals,
// disconnects and the access token.
#include <QCoro/QCoroTimer>

#include "hub_fixture.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "services/session.h"

namespace hubtest {
namespace {

using korvi::test::await;
using korvi::test::waitUntil;
using namespace std::chrono_literals;

TEST_F(HubTest, ConnectTwiceWhileStartingMakesOneConnection) {
    const Tokens lan = login("lan.tran");
    auto hub = service(lan.access);
    Lifecycle life(*hub);
    auto first = hub->connectHub();
    auto second = hub->connectHub();
    await(std::move(first));
    await(std::move(second));
    EXPECT_TRUE(hub->isConnected());
    EXPECT_EQ(attempts.size(), 1);
    EXPECT_EQ(server->hubConnectionCount(lan.userId), 1);
    EXPECT_EQ(life.log, QStringList{"up"});
    // Connecting again while connected changes nothing either.
    await(hub->connectHub());
    EXPECT_EQ(server->hubConnectionCount(lan.userId), 1);
}

TEST_F(HubTest, FailedFirstStartIsRetriedUntilItConnectsThenCountsAsReconnected) {
    const Tokens lan = login("lan.tran");
    auto hub = service(lan.access);
    Lifecycle life(*hub);
    server->refuseHubConnections(300);
    await(hub->connectHub());  // completes after the first, refused attempt
    EXPECT_FALSE(hub->isConnected());
    EXPECT_TRUE(life.log.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return hub->isConnected(); }));
    EXPECT_GE(attempts.size(), 2);
    EXPECT_EQ(life.log, (QStringList{"up", "reconnected"}));
}

TEST_F(HubTest, DroppedLinkGoesOfflineAndReconnectsAfter0_1_2_3_5Steps) {
    const Tokens lan = login("lan.tran");
    auto hub = service(lan.access);
    Lifecycle life(*hub);
    await(hub->connectHub());
    ASSERT_TRUE(hub->isConnected());

    // Five refused attempts (at about 0, 50, 150, 300 and 550 ms), the sixth gets through.
    server->refuseHubConnections(650);
    attempts.clear();
    ASSERT_EQ(server->dropUser(lan.userId), 1);
    ASSERT_TRUE(waitUntil([&] { return life.log.size() >= 2; }));
    EXPECT_EQ(life.log[1], "down");

    // While reconnecting a send is reported offline without reaching the server.
    server->resetRequestCounts();
    EXPECT_EQ(await(hub->trySendMessage(SendMessageRequest::text("c", "hi"))), SendResult::Offline);
    EXPECT_FALSE(await(hub->deleteMessage("m", "c")));
    EXPECT_EQ(server->requestCount("HUB SendMessage"), 0);

    ASSERT_TRUE(waitUntil([&] { return hub->isConnected(); }));
    EXPECT_EQ(life.log, (QStringList{"up", "down", "up", "reconnected"}));
    ASSERT_GE(attempts.size(), 6);
    const int steps[] = {1, 2, 3, 5, 5};
    for (int i = 0; i + 1 < attempts.size(); ++i) {
        const qint64 gap = attempts[i + 1] - attempts[i];
        const qint64 expected = steps[qMin(i, 4)] * kStepMs;
        EXPECT_GE(gap, expected - 5) << "after attempt " << i;
        EXPECT_LT(gap, expected + 4 * kStepMs) << "after attempt " << i;
    }
}

TEST_F(HubTest, SilentServerIsDetectedAndTheConnectionReplaced) {
    const Tokens lan = login("lan.tran");
    auto hub = service(lan.access);
    // The server pings far more often than the time-out, so stalls of a loaded machine fit.
    hub->setTimings(HubTimings{100, 1200, 4000});
    Lifecycle life(*hub);
    await(hub->connectHub());
    QTest::qWait(1500);  // server pings keep a healthy link up past the time-out
    EXPECT_EQ(life.log, QStringList{"up"});

    server->silenceUser(lan.userId);
    ASSERT_TRUE(waitUntil([&] { return life.log.contains("reconnected"); }));
    EXPECT_EQ(life.log, (QStringList{"up", "down", "up", "reconnected"}));
}

TEST_F(HubTest, ServerCloseWithoutReconnectEndsTheConnectionUntilTheNextConnect) {
    const Tokens lan = login("lan.tran");
    auto hub = service(lan.access);
    Lifecycle life(*hub);
    await(hub->connectHub());
    server->dropUser(lan.userId, true, "Bị đăng xuất", false);
    ASSERT_TRUE(waitUntil([&] { return life.log.size() == 2; }));
    QTest::qWait(200);
    EXPECT_EQ(life.log, (QStringList{"up", "down"}));
    EXPECT_EQ(attempts.size(), 1);
    EXPECT_FALSE(hub->isConnected());

    await(hub->connectHub());
    EXPECT_TRUE(hub->isConnected());
    EXPECT_EQ(server->hubConnectionCount(lan.userId), 1);
}

TEST_F(HubTest, DisconnectSilencesTheOldConnectionEvenMidStart) {
    const Tokens lan = login("lan.tran");
    // The token takes a while, so disconnect lands while the start is under way. (The waiting
    // coroutine owns its copy of the token: the connection that asked may be gone when it ends.)
    const auto slowToken = [](QString token) -> QCoro::Task<QString> {
        co_await QCoro::sleepFor(150ms);
        co_return token;
    };
    auto hub = service([&, token = lan.access] {
        attempts << clock.elapsed();
        return slowToken(token);
    });
    Lifecycle life(*hub);
    int events = 0;
    QObject::connect(hub.get(), &SignalRService::userOnline, [&] { ++events; });
    auto connecting = hub->connectHub();
    await(hub->disconnectHub());
    await(std::move(connecting));
    QTest::qWait(400);
    EXPECT_EQ(life.log, QStringList{"down"});
    EXPECT_EQ(server->hubConnectionCount(lan.userId), 0);

    // Connected, then disconnected: what the server does afterwards reaches nobody.
    await(hub->connectHub());
    ASSERT_TRUE(hub->isConnected());
    await(hub->disconnectHub());
    server->pushEvent(lan.userId, "UserOnline", {"u"});
    server->dropUser(lan.userId);
    QTest::qWait(200);
    EXPECT_EQ(life.log, (QStringList{"down", "up", "down"}));
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(waitUntil([&] { return server->hubConnectionCount(lan.userId) == 0; }));
    EXPECT_FALSE(await(hub->closePoll("m")));
}

class HubTokenTest : public HubTest {
protected:
    MemorySecureStore secure;
    MemoryPreferences prefs;
    AppSession session{secure, prefs};
    int refreshes = 0;

    // Both clocks 20 minutes ahead: the 15-minute access token has run out for both sides.
    void expireAccessToken(const Tokens& t) {
        session.setTokens(t.access, t.refresh);
        server->shiftClock(20 * 60 * 1000);
        session.setClock([] { return QDateTime::currentDateTimeUtc().addSecs(20 * 60); });
    }
};

TEST_F(HubTokenTest, ExpiredTokenIsRefreshedBeforeTheAttempt) {
    expireAccessToken(login("lan.tran"));
    auto hub = service(SignalRService::sessionTokenSupplier(
        &session, [this]() -> QCoro::Task<std::optional<bool>> {
            ++refreshes;
            const QJsonObject o =
                post("api/auth/refresh", {{"refreshToken", session.refreshToken()}});
            if (!o.contains("accessToken")) co_return false;
            session.setTokens(o.value("accessToken").toString(),
                              o.value("refreshToken").toString());
            co_return true;
        }));
    await(hub->connectHub());
    EXPECT_TRUE(hub->isConnected());
    EXPECT_EQ(refreshes, 1);
}

TEST_F(HubTokenTest, FailedRefreshStillTriesWithTheOldTokenAndAgainOnEveryAttempt) {
    expireAccessToken(login("lan.tran"));
    auto hub = service(SignalRService::sessionTokenSupplier(
        &session, [this]() -> QCoro::Task<std::optional<bool>> {
            ++refreshes;
            co_return false;
        }));
    await(hub->connectHub());
    EXPECT_FALSE(hub->isConnected());  // the server refused the expired token
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(waitUntil([&] { return refreshes >= 3; }));
    EXPECT_FALSE(hub->isConnected());
}

}  // namespace
}  // namespace hubtest
