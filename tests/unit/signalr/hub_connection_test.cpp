#include "services/signalr/hub_connection.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "fake_hub.h"
#include "services/signalr/forever_retry_policy.h"
#include "test_support.h"

namespace {

using korvi::test::await;
using korvi::test::waitUntil;
using State = HubConnection::State;
using Failure = HubInvocationResult::Failure;

// Remembers what each reconnect attempt was told; gives up after `limit` attempts.
class RecordingPolicy final : public RetryPolicy {
public:
    explicit RecordingPolicy(QList<RetryContext>* seen, int limit = 100)
        : m_seen(seen), m_limit(limit) {}
    std::optional<int> nextRetryDelayInMilliseconds(const RetryContext& c) override {
        m_seen->append(c);
        if (c.previousRetryCount >= m_limit) return std::nullopt;
        return 5;
    }

private:
    QList<RetryContext>* m_seen;
    int m_limit;
};

class HubConnectionTest : public ::testing::Test {
protected:
    FakeHub hub;
    int tokenCalls = 0;
    std::unique_ptr<HubConnection> connection;

    void make(HubTimings timings = {}, std::unique_ptr<RetryPolicy> policy = nullptr) {
        connection = std::make_unique<HubConnection>(
            hub.url(),
            [this]() -> QCoro::Task<QString> {
                ++tokenCalls;
                co_return QString::fromLatin1("token-%1").arg(tokenCalls);
            },
            std::move(policy), timings);
        connection->setAllowPlainToLoopback(true);
    }
    void connect(HubTimings timings = {}, std::unique_ptr<RetryPolicy> policy = nullptr) {
        make(timings, std::move(policy));
        ASSERT_EQ(await(connection->start()), std::nullopt);
        ASSERT_EQ(connection->state(), State::Connected);
    }
    // The id of the n-th invocation the server received.
    QString invocationId(int n) {
        EXPECT_TRUE(waitUntil([&] { return hub.recordsOfType(1).size() > n; }));
        return hub.recordsOfType(1).value(n).value("invocationId").toString();
    }
};

TEST_F(HubConnectionTest, CompletionsCarryResultsAndKeepTheServerErrorText) {
    connect();
    struct Case {
        QJsonObject answer;  // the completion without its id
        Failure failure;
        std::optional<QJsonValue> value;
        QString error;
    };
    const QString refusal =
        "An unexpected error occurred invoking 'SendMessage' on the server. HubException: no";
    const Case cases[] = {
        {{{"result", QJsonObject{{"id", "c1"}}}}, Failure::None, QJsonObject{{"id", "c1"}}, {}},
        {{}, Failure::None, std::nullopt, {}},
        {{{"error", refusal}}, Failure::Server, std::nullopt, refusal},
    };
    int n = 0;
    for (const Case& c : cases) {
        auto call = connection->invoke("SendMessage", QJsonArray{n});
        QJsonObject answer = c.answer;
        answer.insert("type", 3);
        answer.insert("invocationId", invocationId(n++));
        hub.sendRecord(answer);
        const HubInvocationResult r = await(std::move(call));
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.error, c.error);
    }
    // Each call had its own id.
    EXPECT_NE(hub.recordsOfType(1)[0].value("invocationId"),
              hub.recordsOfType(1)[1].value("invocationId"));
}

TEST_F(HubConnectionTest, EventsSurviveSplitBatchedAndMalformedRecords) {
    connect();
    QList<QJsonArray> received;
    connection->on("Ev", [&](const QJsonArray& args) { received << args; });
    hub.sendText(R"({"type":1,"target":"EV","argu)");
    hub.sendText(QString(R"(ments":[1]})") + QChar(0x1e) + R"({broken)" + QChar(0x1e) + "[1]" +
                 QChar(0x1e) + R"({"type":99})" + QChar(0x1e) +
                 R"({"type":3,"invocationId":"unknown"})" + QChar(0x1e) +
                 R"({"type":1,"target":"ev","arguments":[2]})" + QChar(0x1e));
    // A server call that wants a result gets a refusal, and its handler still runs.
    hub.sendText(QString(R"({"type":1,"target":"Ev","invocationId":"s1","arguments":[3]})") +
                 QChar(0x1e));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (QList<QJsonArray>{{1}, {2}, {3}}));
    EXPECT_EQ(connection->state(), State::Connected);
    ASSERT_TRUE(waitUntil([&] { return !hub.recordsOfType(3).isEmpty(); }));
    EXPECT_EQ(hub.recordsOfType(3)[0].value("invocationId").toString(), "s1");
    EXPECT_TRUE(hub.recordsOfType(3)[0].contains("error"));
}

TEST_F(HubConnectionTest, RefusedBrokenOrMissingHandshakeAnswerFailsTheStart) {
    const struct {
        QString answer;
        QString errorPart;
    } cases[] = {
        {QString(R"({"error":"nope"})") + QChar(0x1e), "nope"},
        {QString("garbage") + QChar(0x1e), "handshake"},
        {QString(), "timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        hub.handshakeAnswer = c.answer;
        make(HubTimings{15000, 30000, 200});
        const std::optional<QString> error = await(connection->start());
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->contains(c.errorPart, Qt::CaseInsensitive)) << error->toStdString();
        EXPECT_EQ(connection->state(), State::Disconnected);
    }
    // Only the opening request asks for a token, once per attempt.
    EXPECT_EQ(tokenCalls, 3);
}

TEST_F(HubConnectionTest, UnencryptedLinkIsRefusedBeforeTheTokenIsAskedFor) {
    const struct {
        QUrl url;
        bool allowPlainToLoopback;
    } cases[] = {
        {hub.url(), false},
        {QUrl("ws://192.0.2.1/hubs/chat"), true},
        {QUrl("http://chat.example/hubs/chat"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        HubConnection plain(
            c.url,
            [this]() -> QCoro::Task<QString> {
                ++tokenCalls;
                co_return QString::fromLatin1("secret");
            },
            nullptr);
        plain.setAllowPlainToLoopback(c.allowPlainToLoopback);
        const std::optional<QString> error = await(plain.start());
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->contains("unencrypted"));
    }
    EXPECT_EQ(tokenCalls, 0);
    EXPECT_EQ(hub.connections, 0);
}

TEST_F(HubConnectionTest, SendGoesWithoutInvocationIdAndOnlyWhileConnected) {
    make();
    EXPECT_FALSE(connection->send("StartTyping", {"c1"}));
    ASSERT_EQ(await(connection->start()), std::nullopt);
    EXPECT_TRUE(connection->send("StartTyping", {"c1"}));
    ASSERT_TRUE(waitUntil([&] { return !hub.recordsOfType(1).isEmpty(); }));
    const QJsonObject sent = hub.recordsOfType(1)[0];
    EXPECT_EQ(sent.value("target").toString(), "StartTyping");
    EXPECT_FALSE(sent.contains("invocationId"));
}

TEST_F(HubConnectionTest, PingsGoOutWhileIdle) {
    connect(HubTimings{30, 30000, 15000});
    EXPECT_TRUE(waitUntil([&] { return hub.recordsOfType(6).size() >= 3; }));
}

TEST_F(HubConnectionTest, ServerSilenceLosesTheConnectionWhileServerPingsKeepIt) {
    // Pings twenty times as often as the time-out: a loaded machine's stalls stay well inside it.
    connect(HubTimings{15000, 600, 15000});
    QSignalSpy closed(connection.get(), &HubConnection::closed);
    QTimer serverPings;
    QObject::connect(&serverPings, &QTimer::timeout, [&] { hub.sendRecord({{"type", 6}}); });
    serverPings.start(30);
    QTest::qWait(1200);
    EXPECT_EQ(connection->state(), State::Connected);
    EXPECT_EQ(closed.size(), 0);

    serverPings.stop();
    ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }));
    EXPECT_TRUE(closed[0][0].toString().contains("Server timeout"));
    EXPECT_EQ(connection->state(), State::Disconnected);
}

TEST_F(HubConnectionTest, CloseMessageReconnectsOnlyWhenAllowed) {
    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow);
        tokenCalls = 0;
        connect({}, std::make_unique<ForeverRetryPolicy>(10));
        QSignalSpy reconnecting(connection.get(), &HubConnection::reconnecting);
        QSignalSpy reconnected(connection.get(), &HubConnection::reconnected);
        QSignalSpy closed(connection.get(), &HubConnection::closed);
        hub.sendRecord({{"type", 7}, {"error", "going away"}, {"allowReconnect", allow}});
        if (allow) {
            ASSERT_TRUE(waitUntil([&] { return reconnected.size() == 1; }));
            EXPECT_TRUE(reconnecting[0][0].toString().contains("going away"));
            EXPECT_EQ(tokenCalls, 2);
            EXPECT_EQ(connection->state(), State::Connected);
        } else {
            ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }));
            EXPECT_TRUE(closed[0][0].toString().contains("going away"));
            QTest::qWait(100);
            EXPECT_EQ(reconnecting.size(), 0);
            EXPECT_EQ(tokenCalls, 1);
            EXPECT_EQ(connection->state(), State::Disconnected);
        }
    }
}

TEST_F(HubConnectionTest, LostLinkFailsPendingCallsAndRetriesPerPolicyWithFreshTokens) {
    QList<RetryContext> seen;
    connect({}, std::make_unique<RecordingPolicy>(&seen));
    QSignalSpy reconnected(connection.get(), &HubConnection::reconnected);
    auto call = connection->invoke("Slow", {});
    invocationId(0);
    // The next two attempts are refused at the handshake; the third gets through.
    hub.refuseHandshakes = 2;
    hub.abort();

    const HubInvocationResult r = await(std::move(call));
    EXPECT_EQ(r.failure, Failure::Transport);
    ASSERT_TRUE(waitUntil([&] { return reconnected.size() == 1; }));
    ASSERT_EQ(seen.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[i].previousRetryCount, i);
    EXPECT_TRUE(seen[1].retryReason.contains("busy"));
    EXPECT_EQ(tokenCalls, 4);
}

TEST_F(HubConnectionTest, PolicyThatGivesUpClosesTheConnection) {
    QList<RetryContext> seen;
    connect({}, std::make_unique<RecordingPolicy>(&seen, 1));
    QSignalSpy closed(connection.get(), &HubConnection::closed);
    hub.refuseHandshakes = 100;
    hub.abort();
    ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }));
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(connection->state(), State::Disconnected);
}

TEST_F(HubConnectionTest, StopEndsAStartAPendingCallOrAReconnectAtOnce) {
    // While the handshake is unanswered.
    hub.handshakeAnswer.clear();
    make();
    auto start = connection->start();
    ASSERT_TRUE(waitUntil([&] { return !hub.records.isEmpty(); }));
    await(connection->stop());
    EXPECT_TRUE(await(std::move(start)).has_value());
    EXPECT_EQ(connection->state(), State::Disconnected);

    // While connected, with a call in flight: the server is told, the call fails.
    hub.handshakeAnswer = QString("{}") + QChar(0x1e);
    ASSERT_EQ(await(connection->start()), std::nullopt);
    auto call = connection->invoke("Slow", {});
    await(connection->stop());
    EXPECT_EQ(await(std::move(call)).failure, Failure::Transport);
    EXPECT_TRUE(waitUntil([&] { return !hub.recordsOfType(7).isEmpty(); }));

    // While waiting 10 s for the next reconnect attempt, the first one having been refused.
    connect({}, std::make_unique<ForeverRetryPolicy>(10000));
    QSignalSpy closed(connection.get(), &HubConnection::closed);
    const int connectionsBefore = hub.connections;
    hub.refuseHandshakes = 1;
    hub.sendRecord({{"type", 7}, {"allowReconnect", true}});
    ASSERT_TRUE(waitUntil(
        [&] { return hub.connections == connectionsBefore + 1 && hub.refuseHandshakes == 0; }));
    QTest::qWait(50);
    EXPECT_EQ(connection->state(), State::Reconnecting);
    await(connection->stop());
    EXPECT_EQ(connection->state(), State::Disconnected);
    EXPECT_EQ(closed.size(), 1);
}

TEST_F(HubConnectionTest, DestroyingTheConnectionReleasesWhoeverWaits) {
    hub.handshakeAnswer.clear();
    make();
    auto start = connection->start();
    ASSERT_TRUE(waitUntil([&] { return !hub.records.isEmpty(); }));
    connection.reset();
    EXPECT_TRUE(await(std::move(start)).has_value());
}

}  // namespace
