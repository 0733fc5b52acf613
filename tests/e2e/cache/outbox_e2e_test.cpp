#include "cache_e2e_fixture.h"

using korvi::test::await;
using korvi::test::waitUntil;

TEST_F(CacheE2E, MessagesWrittenOfflineArriveInOrderOnceConnected) {
    OutboxVM outbox(*session, prefs, *hub);
    QStringList ids;
    for (const char* text : {"thứ nhất", "thứ hai", "thứ ba"}) {
        const OutboxItem i = item(QString::fromUtf8(text));
        ids << i.clientId;
        outbox.enqueue(i);
    }
    QTest::qWait(50);
    EXPECT_EQ(outbox.items().size(), 3);  // offline: kept, not failed
    for (const OutboxItem& i : outbox.items()) EXPECT_FALSE(i.failed);

    await(hub->connectHub());
    ASSERT_TRUE(waitUntil([&] { return outbox.items().isEmpty(); }));
    QStringList stored;
    for (const auto& m : server->state().store.messages(conversationId)) {
        if (ids.contains(m.clientId)) stored << m.content;
    }
    EXPECT_EQ(stored, (QStringList{"thứ nhất", "thứ hai", "thứ ba"}));
    EXPECT_FALSE(prefs.contains(outbox.storageKey()));
}

TEST_F(CacheE2E, RefusedMessageIsMarkedFailedAndCanBeRetriedOrDiscarded) {
    await(hub->connectHub());
    OutboxVM outbox(*session, prefs, *hub);
    const OutboxItem blank = item(QStringLiteral("   "));  // the server refuses empty text
    const OutboxItem good = item(QStringLiteral("vẫn gửi được"));
    outbox.enqueue(blank);
    outbox.enqueue(good);
    ASSERT_TRUE(
        waitUntil([&] { return outbox.items().size() == 1 && outbox.items().first().failed; }));
    EXPECT_EQ(outbox.items().first().clientId, blank.clientId);
    EXPECT_EQ(storedContentsWithClientId(good.clientId), QStringList{"vẫn gửi được"});

    // The retry goes to the server again and is refused again; the user then discards it.
    outbox.retry(blank.clientId);
    EXPECT_FALSE(outbox.items().first().failed);
    ASSERT_TRUE(waitUntil([&] { return outbox.items().first().failed; }));
    outbox._remove(blank.clientId);
    EXPECT_TRUE(outbox.items().isEmpty());
    EXPECT_TRUE(storedContentsWithClientId(blank.clientId).isEmpty());
    EXPECT_FALSE(prefs.contains(outbox.storageKey()));
}

TEST_F(CacheE2E, ASendNeverAnsweredOnALiveLinkGivesWayAndIsStoredOnce) {
    hub->setSendMessageTimeoutMs(300);
    await(hub->connectHub());
    OutboxVM outbox(*session, prefs, *hub);
    // The link stays up, but nothing comes back: neither the completion nor the echo.
    ASSERT_EQ(server->stallUser(session->userId()), 1);
    server->resetRequestCounts();
    const OutboxItem unanswered = item(QStringLiteral("không ai trả lời"));
    const OutboxItem next = item(QStringLiteral("xếp hàng phía sau"));
    outbox.enqueue(unanswered);
    outbox.enqueue(next);

    // The connection counts as broken, is renewed, and the queue moves on; the repeat of the
    // first message is recognised by its client id.
    ASSERT_TRUE(waitUntil([&] { return outbox.items().isEmpty(); }));
    EXPECT_EQ(storedContentsWithClientId(unanswered.clientId), QStringList{"không ai trả lời"});
    EXPECT_EQ(storedContentsWithClientId(next.clientId), QStringList{"xếp hàng phía sau"});
    EXPECT_GE(server->requestCount("HUB SendMessage"), 3);  // the first one went twice
}
