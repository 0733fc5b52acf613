#include <QTemporaryDir>

#include "cache_e2e_fixture.h"
#include "repositories/conversation_repository.h"
#include "repositories/message_repository.h"
#include "services/local_database.h"

using korvi::test::await;

namespace {
QStringList idsOf(const QList<MessageDto>& list) {
    QStringList out;
    for (const MessageDto& m : list) out << m.id;
    return out;
}
}  // namespace

// What the server gave is in the cache afterwards, read back unchanged, in the same order.
TEST_F(CacheE2E, ServerPagesAndListAreServedFromTheCacheAfterwards) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LocalDatabase database(*session, secure, dir.path());
    MessageRepository messages(*api, database, *session, hub.get());
    ConversationRepository conversations(*api, database, *session);
    // Written by the flush below, never by its timer first: the check between them holds on any
    // machine.
    conversations.setWriteDelayMs(600000);

    const QList<ConversationDto> list = await(conversations.fetch());
    ASSERT_FALSE(list.isEmpty());
    EXPECT_FALSE(await(database.hasCache()));
    await(conversations.flush());
    EXPECT_TRUE(await(database.hasCache()));
    const QList<ConversationDto> cachedList = await(conversations.cached());
    ASSERT_EQ(cachedList.size(), list.size());
    for (qsizetype i = 0; i < list.size(); ++i) EXPECT_EQ(cachedList.at(i).id, list.at(i).id);

    const QList<MessageDto> latest = await(messages.fetchLatest(conversationId));
    ASSERT_GT(latest.size(), 1);
    QList<MessageDto> byTime = latest;
    std::stable_sort(byTime.begin(), byTime.end(), [](const MessageDto& a, const MessageDto& b) {
        return a.sentAt != b.sentAt ? a.sentAt < b.sentAt : a.id < b.id;
    });
    const QList<MessageDto> cached = await(messages.cachedLatest(conversationId));
    EXPECT_EQ(idsOf(cached), idsOf(byTime).mid(qMax<qsizetype>(0, byTime.size() - 50)));
    for (const MessageDto& m : cached) {
        const auto same = std::find_if(latest.cbegin(), latest.cend(),
                                       [&](const MessageDto& s) { return s.id == m.id; });
        ASSERT_NE(same, latest.cend());
        EXPECT_EQ(m, *same) << m.id.toStdString();
    }

    // Offline, an older page comes from the cache.
    const OlderMessages older =
        await(messages.fetchOlder(conversationId, byTime.last().sentAt, true, false));
    EXPECT_FALSE(older.fromServer);
    ASSERT_FALSE(older.messages.isEmpty());
    EXPECT_EQ(older.messages.last().id, byTime.at(byTime.size() - 2).id);
}
