// An open chat that was cut off catches up on everything it missed: more than one page of
// messages, and also when the first catch-up request fails. A chat opening keeps what arrives
// while its first page is on its way.
#include <QAbstractItemModelTester>

#include "../state/two_clients_fixture.h"
#include "services/signalr/forever_retry_policy.h"
#include "viewmodels/chat_vm.h"

namespace {

using korvi::test::await;
using korvi::test::waitUntil;

QStringList textsOf(const QList<MessageDto>& messages, const QString& prefix) {
    QStringList out;
    for (const MessageDto& m : messages)
        if (m.content.startsWith(prefix)) out.append(m.content);
    return out;
}

class CatchUp : public TwoClients {
protected:
    void SetUp() override {
        TwoClients::SetUp();
        if (HasFatalFailure()) return;
        // b reconnects quickly and catches up soon after a failed attempt.
        await(b->core->hub().disconnectHub());
        b->core->hub().setRetryPolicyFactory(
            [] { return std::make_unique<ForeverRetryPolicy>(20); });
        await(b->core->hub().connectHub());
        ASSERT_TRUE(b->core->hub().isConnected());
        ASSERT_TRUE(loadList(*b));
        chat = b->core->viewModels().acquire<ChatVM>(directId);
        ASSERT_TRUE(chat);
        chat->setCatchUpRetryMs(100);
        tester = std::make_unique<QAbstractItemModelTester>(
            chat->messagesModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_TRUE(waitUntil([this] { return !chat->isLoading() && !chat->isFetchingLatest(); }));
    }
    void TearDown() override {
        tester.reset();
        if (chat) b->core->viewModels().release<ChatVM>(directId);
        TwoClients::TearDown();
    }

    // b's hub is cut and kept out while a sends `count` messages; then b may come back.
    QStringList sendWhileBIsAway(int count) {
        server->refuseHubConnections(60000);
        server->dropUser(b->userId());
        EXPECT_TRUE(waitUntil([this] { return !b->core->hub().isConnected(); }));
        QStringList sent;
        for (int i = 0; i < count; ++i) {
            const QString text = QStringLiteral("away %1").arg(i, 3, 10, QLatin1Char('0'));
            EXPECT_TRUE(
                await(a->core->hub().sendMessage(SendMessageRequest::text(directId, text))));
            sent.append(text);
        }
        return sent;
    }
    void letBBack() { server->refuseHubConnections(0); }

    ChatVM* chat = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(CatchUp, MoreThanOnePageMissedIsAllShownInOrder) {
    // Seventy is more than the fifty of the newest page.
    const QStringList sent = sendWhileBIsAway(70);
    letBBack();
    ASSERT_TRUE(waitUntil([this] { return b->core->hub().isConnected(); }));
    EXPECT_TRUE(waitUntil([&] { return textsOf(chat->state().messages, "away ") == sent; }))
        << textsOf(chat->state().messages, "away ").size() << " of " << sent.size();
    // The history from before the cut is still there, once, ahead of them.
    const QList<MessageDto>& shown = chat->state().messages;
    QSet<QString> ids;
    for (const MessageDto& m : shown) ids.insert(m.id);
    EXPECT_EQ(ids.size(), shown.size());
    EXPECT_FALSE(shown.first().content.startsWith(QStringLiteral("away ")));
    EXPECT_FALSE(chat->state().error.has_value());
}

TEST_F(CatchUp, AFailedCatchUpIsTriedAgainAndStillFillsTheWholeGap) {
    QStringList expected = sendWhileBIsAway(70);
    server->forceRoute({QStringLiteral("api/conversations/{id}/messages"), "GET", 502,
                        "<html><body>502 Bad Gateway</body></html>", "text/html", 0, 1});
    letBBack();
    ASSERT_TRUE(waitUntil([this] { return b->core->hub().isConnected(); }));
    // A message arriving live before the second try must neither hide the gap nor be lost.
    const QString live = QStringLiteral("away live");
    ASSERT_TRUE(await(a->core->hub().sendMessage(SendMessageRequest::text(directId, live))));
    expected.append(live);
    EXPECT_TRUE(waitUntil([&] { return textsOf(chat->state().messages, "away ") == expected; }))
        << textsOf(chat->state().messages, "away ").size() << " of " << expected.size();
    EXPECT_GE(server->requestCount(QStringLiteral("GET api/conversations/{id}/messages")), 2);
    EXPECT_FALSE(chat->state().error.has_value());
}

TEST_F(TwoClients, AMessageArrivingWhileAChatFirstLoadsIsKept) {
    ASSERT_TRUE(loadList(*b));
    const QString pageRoute = QStringLiteral("api/conversations/{id}/messages");
    // The newest page is made before the message is sent, and reaches b after its live copy.
    server->forceRoute({pageRoute, "GET", 0, {}, {}, 800, 1, true});
    server->resetRequestCounts();
    ChatVM* chat = b->core->viewModels().acquire<ChatVM>(directId);
    ASSERT_TRUE(chat);
    ASSERT_TRUE(waitUntil([&] { return server->requestCount("GET " + pageRoute) == 1; }));
    const QString live = QStringLiteral("live during the first load");
    ASSERT_TRUE(await(a->core->hub().sendMessage(SendMessageRequest::text(directId, live))));
    ASSERT_TRUE(waitUntil([&] { return !textsOf(chat->state().messages, live).isEmpty(); }));
    ASSERT_TRUE(chat->isFetchingLatest()) << "the page came too early to show anything";
    ASSERT_TRUE(waitUntil([&] { return !chat->isLoading() && !chat->isFetchingLatest(); }));
    EXPECT_EQ(textsOf(chat->state().messages, live), QStringList{live});
    EXPECT_EQ(chat->state().messages.last().content, live);
    b->core->viewModels().release<ChatVM>(directId);
}

}  // namespace
