// Two clients exchange many messages through their outboxes while the devserver misbehaves in
// every way a network and a server do: hub connections cut or silent, bursts of 401, HTML 502
// pages from a proxy, expired tokens and a port that refuses connections for a while. In the end
// the server, both chats and both caches hold every message exactly once and in order, nothing
// is left unsent, and no screen shows an error for a fault the client got over.
//
// KORVI_SOAK_MESSAGES sets the number of messages (1000 by default); smaller for quick runs.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMap>
#include <cstdio>

#include "../state/two_clients_fixture.h"
#include "server_state.h"
#include "services/local_database.h"
#include "services/signalr/forever_retry_policy.h"
#include "services/sqlite_worker.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/outbox_vm.h"

namespace {

using korvi::test::await;
using korvi::test::waitUntil;

constexpr int kDefaultMessages = 1000;
constexpr int kCachedPerConversation = 200;
constexpr int kMaxQueued = 120;
// Short hub timings so that a silent server is noticed within a second.
constexpr HubTimings kHubTimings{200, 1000, 3000};
constexpr int kRetryStepMs = 50;
constexpr int kTokenLifetimeMs = 16 * 60 * 1000;
const QByteArray kProxyPage =
    "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>\n"
    "<body><center><h1>502 Bad Gateway</h1></center><hr><center>nginx</center></body></html>\n";

int messageCount() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KORVI_SOAK_MESSAGES", &ok);
    return ok && n > 0 ? n : kDefaultMessages;
}

QString textOf(int index) {
    return QStringLiteral("soak %1").arg(index, 5, 10, QLatin1Char('0'));
}

// The soak texts of a list, in its order.
QStringList soakTexts(const QList<MessageDto>& messages) {
    QStringList out;
    for (const MessageDto& m : messages)
        if (m.content.startsWith(QStringLiteral("soak "))) out.append(m.content);
    return out;
}

// How `actual` differs from `expected`: what is missing, repeated or out of place.
::testing::AssertionResult sameTexts(const QStringList& actual, const QStringList& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    QStringList missing;
    for (const QString& text : expected)
        if (!actual.contains(text)) missing.append(text);
    QStringList repeated;
    for (const QString& text : actual)
        if (actual.count(text) > 1 && !repeated.contains(text)) repeated.append(text);
    qsizetype firstDifference = 0;
    while (firstDifference < qMin(actual.size(), expected.size()) &&
           actual[firstDifference] == expected[firstDifference])
        ++firstDifference;
    return ::testing::AssertionFailure()
           << actual.size() << " messages where " << expected.size() << " were expected; "
           << missing.size() << " missing (" << missing.mid(0, 8).join(", ").toStdString() << "), "
           << repeated.size() << " repeated (" << repeated.mid(0, 8).join(", ").toStdString()
           << "); first difference at " << firstDifference << ": "
           << actual.value(firstDifference).toStdString() << " instead of "
           << expected.value(firstDifference).toStdString();
}

class Soak : public ::testing::Test {
protected:
    struct Side {
        std::unique_ptr<TestClient> client;
        QPointer<ChatVM> chat;  // gone when the session ends
        std::unique_ptr<QAbstractItemModelTester> tester;
        qint64 clockShiftMs = 0;
        int connectionLosses = 0;
    };

    void SetUp() override {
        devserver::DevServerOptions o;
        o.seed = QStringLiteral("demo");
        o.testControls = true;
        o.pingIntervalMs = kHubTimings.pingIntervalMs;
        o.clientTimeoutMs = 2000;
        server = std::make_unique<devserver::DevServer>(o);
        ASSERT_TRUE(server->start());
        ASSERT_TRUE(start(a, QStringLiteral("lan.tran")));
        ASSERT_TRUE(start(b, QStringLiteral("minh.le")));
        for (const ConversationDto& c : a.client->list().state().conversations)
            if (c.type == ConversationType::Direct && c.name.contains(QStringLiteral("Minh")))
                directId = c.id;
        ASSERT_FALSE(directId.isEmpty());
        for (Side* side : {&a, &b}) {
            side->chat = side->client->core->viewModels().acquire<ChatVM>(directId);
            ASSERT_TRUE(side->chat);
            side->tester = std::make_unique<QAbstractItemModelTester>(
                side->chat->messagesModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
            ASSERT_TRUE(waitUntil(
                [chat = side->chat] { return !chat->isLoading() && !chat->isFetchingLatest(); }));
        }
    }
    void TearDown() override {
        for (Side* side : {&a, &b}) {
            side->tester.reset();
            if (side->chat) side->client->core->viewModels().release<ChatVM>(directId);
            side->client.reset();
        }
        server.reset();
    }

    bool start(Side& side, const QString& username) {
        side.client = std::make_unique<TestClient>(server->url());
        ClientCore& core = *side.client->core;
        core.hub().setTimings(kHubTimings);
        core.hub().setStartRetryMs(300);
        core.hub().setRetryPolicyFactory(
            [] { return std::make_unique<ForeverRetryPolicy>(kRetryStepMs); });
        // The client's clock follows the server's when the test moves time on.
        core.session().setClock(
            [&side] { return QDateTime::currentDateTimeUtc().addMSecs(side.clockShiftMs); });
        QObject::connect(&core.hub(), &SignalRService::connectionChanged, &core,
                         [&side](bool up) { side.connectionLosses += up ? 0 : 1; });
        if (!side.client->signIn(username)) return false;
        await(side.client->list().loadConversations());
        return side.client->list().isLoadedFromServer();
    }

    QString userOf(const Side& side) const { return side.client->userId(); }

    // One fault of each kind in turn, aimed at one side or both.
    void injectFault(int round) {
        Side& side = round % 2 == 0 ? a : b;
        const QString user = userOf(side);
        const QString messages = QStringLiteral("api/conversations/{id}/messages");
        const QString hub = QStringLiteral("hubs/chat");
        switch (round % 7) {
            case 0:  // the link is cut without a word
                server->dropUser(user);
                ++faults["hub connection cut"];
                break;
            case 1:  // the server closes the connection, allowing a reconnect
                server->dropUser(user, true, QStringLiteral("Server is restarting"), true);
                ++faults["hub connection closed by the server"];
                break;
            case 2:  // no frame and no ping for a while
                server->silenceUser(user, true);
                QTimer::singleShot(1500, server.get(), [this, user] {
                    if (server) server->silenceUser(user, false);
                });
                ++faults["hub silent for 1.5 s"];
                break;
            case 3:  // a burst of 401: the catch-up requests and two hub openings
                for (const QString& path :
                     {messages, QStringLiteral("api/conversations"),
                      QStringLiteral("api/conversations/{id}/pinned-messages"),
                      QStringLiteral("api/conversations/{id}/receipts")})
                    server->forceRoute({path, "GET", 401, {}, "text/plain", 0, 1});
                server->forceRoute({hub, "GET", 401, {}, "text/plain", 0, 2});
                server->dropUser(user);
                ++faults["burst of 401"];
                break;
            case 4:  // a proxy answers with its HTML error page
                server->forceRoute({messages, "GET", 502, kProxyPage, "text/html", 0, 1});
                server->forceRoute({hub, "GET", 502, kProxyPage, "text/html", 0, 2});
                server->dropUser(user);
                ++faults["HTML 502 pages"];
                break;
            case 5:  // time passes: every access token has expired
                server->shiftClock(kTokenLifetimeMs);
                a.clockShiftMs += kTokenLifetimeMs;
                b.clockShiftMs += kTokenLifetimeMs;
                server->dropUser(userOf(a));
                server->dropUser(userOf(b));
                ++faults["access tokens expired"];
                break;
            case 6:  // the port closes and every connection goes, for a second
                server->refuseConnections(1000);
                ++faults["connections refused for 1 s"];
                break;
        }
    }

    // The cache's messages of the conversation, oldest first.
    QList<MessageDto> cached(TestClient& client) {
        await(client.core->messages().flush());
        const LocalDatabase::Handle db = await(client.core->database().current());
        if (!db) return {};
        const QList<SqlRow> rows = await(db->select(
            QStringLiteral("select json from messages where conversationId = ? order by sentAt"),
            {directId}));
        QList<MessageDto> out;
        for (const SqlRow& row : rows)
            out.append(MessageDto::fromJson(
                QJsonDocument::fromJson(row.value(0).toString().toUtf8()).object()));
        return out;
    }

    std::unique_ptr<devserver::DevServer> server;
    Side a;
    Side b;
    QString directId;
    QMap<QString, int> faults;
};

TEST_F(Soak, EveryMessageArrivesOnceAndInOrderThroughEveryFault) {
    const int total = messageCount();
    const int faultEvery = qMax(10, total / 60);
    QElapsedTimer clock;
    clock.start();
    const int baseOnServer = int(server->state().store.messages(directId).size());

    // Runs of a few messages from one side, then the other; a fault every few dozen messages.
    QStringList expectedOfA;
    QStringList expectedOfB;
    for (int i = 0; i < total; ++i) {
        const bool fromA = (i / 5) % 2 == 0;
        Side& side = fromA ? a : b;
        ASSERT_TRUE(side.chat) << "the session of " << (fromA ? "a" : "b") << " ended at " << i;
        side.chat->setMessageText(textOf(i));
        ASSERT_TRUE(side.chat->sendMessage()) << i;
        (fromA ? expectedOfA : expectedOfB).append(textOf(i));
        if ((i + 1) % faultEvery == 0) injectFault((i + 1) / faultEvery - 1);
        // Bounded queues; long enough that an outage can hide more than one page of messages.
        ASSERT_TRUE(waitUntil(
            [&] {
                return a.client->core->outbox()->items().size() +
                           b.client->core->outbox()->items().size() <
                       kMaxQueued;
            },
            30000))
            << "the outboxes stopped draining at message " << i;
        QCoreApplication::processEvents();
    }

    // Everything settles: both outboxes empty, both chats show every message, confirmed.
    auto chatComplete = [&](const Side& side) {
        if (!side.chat) return false;
        const QList<MessageDto>& shown = side.chat->state().messages;
        return soakTexts(shown).size() == total &&
               std::none_of(shown.cbegin(), shown.cend(),
                            [](const MessageDto& m) { return m.sendStatus.has_value(); });
    };
    const bool settled = waitUntil(
        [&] {
            return a.client->core->outbox()->items().isEmpty() &&
                   b.client->core->outbox()->items().isEmpty() && chatComplete(a) &&
                   chatComplete(b);
        },
        60000);
    const qint64 elapsedMs = clock.elapsed();

    // The server's record is the reference: each message once, each side's in its own order.
    QList<MessageDto> onServer;
    for (const auto& m : server->state().store.messages(directId)) {
        MessageDto dto;
        dto.content = m.content;
        onServer.append(dto);
    }
    const QStringList serverTexts = soakTexts(onServer);
    EXPECT_EQ(int(onServer.size()) - baseOnServer, total);
    EXPECT_EQ(serverTexts.size(), total);
    EXPECT_EQ(QSet<QString>(serverTexts.cbegin(), serverTexts.cend()).size(), total);
    QStringList serverOfA;
    QStringList serverOfB;
    for (const QString& text : serverTexts)
        (expectedOfA.contains(text) ? serverOfA : serverOfB).append(text);
    EXPECT_TRUE(sameTexts(serverOfA, expectedOfA));
    EXPECT_TRUE(sameTexts(serverOfB, expectedOfB));

    for (Side* side : {&a, &b}) {
        const char* name = side == &a ? "a" : "b";
        ASSERT_TRUE(side->chat) << name;
        EXPECT_TRUE(chatComplete(*side)) << name;
        EXPECT_TRUE(sameTexts(soakTexts(side->chat->state().messages), serverTexts)) << name;
        // The cache keeps the newest messages of the conversation, the same ones, in order.
        const QStringList inCache = soakTexts(cached(*side->client));
        EXPECT_TRUE(sameTexts(inCache, serverTexts.mid(qMax(0, total - kCachedPerConversation))))
            << name;
        // Nothing the client got over is left on screen.
        EXPECT_FALSE(side->chat->state().error.has_value()) << name;
        EXPECT_FALSE(side->client->list().state().error.has_value()) << name;
        EXPECT_TRUE(side->client->core->outbox()->items().isEmpty()) << name;
        EXPECT_TRUE(side->client->core->hub().isConnected()) << name;
        EXPECT_FALSE(side->client->core->session().accessToken().isEmpty()) << name;
    }
    EXPECT_TRUE(settled);

    int injected = 0;
    for (auto it = faults.cbegin(); it != faults.cend(); ++it) injected += it.value();
    std::printf("[ soak ] %d messages exchanged in %.1f s; %d faults injected:\n", total,
                double(elapsedMs) / 1000.0, injected);
    for (auto it = faults.cbegin(); it != faults.cend(); ++it)
        std::printf("[ soak ]   %3d x %s\n", it.value(), qPrintable(it.key()));
    std::printf("[ soak ] connection losses seen: a %d, b %d; token refreshes: a %d, b %d\n",
                a.connectionLosses, b.connectionLosses, a.client->core->api().refreshRequestsSent(),
                b.client->core->api().refreshRequestsSent());
    std::fflush(stdout);
}

}  // namespace
