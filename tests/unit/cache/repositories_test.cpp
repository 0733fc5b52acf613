#include <QSignalSpy>

#include "cache_fixture.h"
#include "repositories/conversation_repository.h"
#include "repositories/message_repository.h"
#include "services/api_service.h"
#include "services/hub_events.h"
#include "services/signalr_service.h"

using korvi::test::await;

namespace {
const QDateTime kBase = QDateTime::fromSecsSinceEpoch(1'780'000'000);

MessageDto message(const QString& id, const QString& conversation, qint64 secondsAfterBase,
                   const QString& content = QStringLiteral("xin chào")) {
    MessageDto m;
    m.id = id;
    m.conversationId = conversation;
    m.senderId = QStringLiteral("u-minh");
    m.senderName = QStringLiteral("Lê Văn Minh");
    m.content = content;
    m.sentAt = kBase.addSecs(secondsAfterBase);
    return m;
}

ConversationDto conversation(const QString& id) {
    ConversationDto c;
    c.id = id;
    c.name = QStringLiteral("Nhóm ") + id;
    return c;
}

QStringList idsOf(const QList<MessageDto>& list) {
    QStringList out;
    for (const MessageDto& m : list) out << m.id;
    return out;
}
}  // namespace

// Repositories over a real encrypted cache; the REST service points at a closed port.
class RepositoryTest : public CacheFixture {
protected:
    void SetUp() override {
        CacheFixture::SetUp();
        api = std::make_unique<ApiService>(
            ApiService::Options{QUrl("http://127.0.0.1:9/"), HttpTimeouts{}, true}, *session);
        hub = std::make_unique<SignalRService>(QUrl("http://127.0.0.1:9/"),
                                               []() -> QCoro::Task<QString> { co_return {}; });
        messages = std::make_unique<MessageRepository>(*api, *database, *session, hub.get());
        messages->setWriteDelayMs(20);
        conversations = std::make_unique<ConversationRepository>(*api, *database, *session);
        conversations->setWriteDelayMs(40);
    }
    void TearDown() override {
        messages.reset();
        conversations.reset();
        hub.reset();
        api->dispose();
    }

    QList<SqlRow> rows(const QString& sql, const QVariantList& args = {}) {
        auto db = open();
        return await(db->select(sql, args));
    }
    qint64 count(const QString& conversationId) {
        return rows(QStringLiteral("select count(*) from messages where conversationId = ?"),
                    {conversationId})
            .first()
            .value(0)
            .toLongLong();
    }
    std::optional<MessageDto> cached(const QString& id) {
        const auto r = rows(QStringLiteral("select json from messages where id = ?"), {id});
        if (r.isEmpty()) return std::nullopt;
        return MessageDto::fromJson(*json_utils::decodeObject(r.first().value(0).toString(),
                                                              QLatin1StringView("m"), nullptr));
    }

    std::unique_ptr<ApiService> api;
    std::unique_ptr<SignalRService> hub;
    std::unique_ptr<MessageRepository> messages;
    std::unique_ptr<ConversationRepository> conversations;
};

TEST_F(RepositoryTest, ReadAfterSaveSeesTheSavedRowsOldestFirst) {
    QList<MessageDto> batch;
    for (int i = 0; i < 60; ++i)
        batch << message(QString("m%1").arg(i, 2, 10, QChar('0')), "c1", i);
    messages->save(batch);
    const auto latest = await(messages->cachedLatest("c1"));  // no flush in between
    ASSERT_EQ(latest.size(), 50);
    EXPECT_EQ(latest.first().id, "m10");
    EXPECT_EQ(latest.last().id, "m59");
    EXPECT_EQ(latest.last(), batch.last());
}

TEST_F(RepositoryTest, PrunesToTheNewest200KeepingTies) {
    QList<MessageDto> batch;
    for (int i = 0; i < 260; ++i) batch << message(QString("a%1").arg(i), "c1", i);
    messages->save(batch);
    batch.clear();
    // Positions 200 and 201 from the newest share one time: both stay.
    for (int i = 0; i < 199; ++i) batch << message(QString("b%1").arg(i), "c2", 1000 + i);
    batch << message("tie1", "c2", 500) << message("tie2", "c2", 500) << message("old", "c2", 1);
    messages->save(batch);
    await(messages->flush());
    EXPECT_EQ(count("c1"), 200);
    EXPECT_TRUE(cached("a60"));
    EXPECT_FALSE(cached("a59"));
    EXPECT_EQ(count("c2"), 201);
    EXPECT_TRUE(cached("tie1") && cached("tie2"));
    EXPECT_FALSE(cached("old"));
}

TEST_F(RepositoryTest, OptimisticAndIdlessMessagesAreNotWritten) {
    MessageDto sending = message("local-x", "c1", 1);
    sending.sendStatus = MessageSendStatus::Sending;
    messages->save({sending, message("", "c1", 2), message("real", "c1", 3)});
    await(messages->flush());
    EXPECT_EQ(idsOf(await(messages->cachedLatest("c1"))), QStringList{"real"});
}

TEST_F(RepositoryTest, HubEventsKeepTheCacheInStep) {
    MessageDto original = message("m1", "c1", 1, "trước");
    original.reactions = {ReactionSummaryDto{QStringLiteral("👍"), 2, false}};
    QList<MessageDto> replies;
    for (int i = 0; i < 3; ++i) {
        MessageDto r = message(QString("r%1").arg(i), "c1", 10 + i);
        r.replyToMessageId = QStringLiteral("m2");
        r.replyToContent = QStringLiteral("câu gốc");
        replies << r;
    }
    MessageDto other = message("r9", "c1", 20);
    other.replyToMessageId = QStringLiteral("m1");
    other.replyToContent = QStringLiteral("không đổi");
    Q_EMIT hub->messageReceived(original);
    Q_EMIT hub->messageReceived(message("m2", "c1", 2, "sẽ xoá"));
    messages->save(replies + QList<MessageDto>{other});
    await(messages->flush());

    MessageDto edited = message("m1", "c1", 1, "sau");
    edited.isEdited = true;
    Q_EMIT hub->messageEdited(edited);
    Q_EMIT hub->messageEdited(message("not-cached", "c1", 5, "x"));
    Q_EMIT hub->messageDeleted(MessageDeletedEvent{"c1", "m2"});
    await(messages->flush());

    const auto m1 = cached("m1");
    ASSERT_TRUE(m1);
    EXPECT_EQ(m1->content, "sau");
    EXPECT_TRUE(m1->isEdited);
    EXPECT_EQ(m1->reactions, original.reactions);
    EXPECT_FALSE(cached("not-cached"));
    EXPECT_TRUE(cached("m2")->isDeleted);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cached(QString("r%1").arg(i))->replyToContent, MessageDto::kDeletedText);
    EXPECT_EQ(cached("r9")->replyToContent, "không đổi");

    Q_EMIT hub->removedFromConversation("c1");
    await(messages->flush());
    EXPECT_EQ(count("c1"), 0);
}

TEST_F(RepositoryTest, OlderPageFallsBackToTheCacheWhenTheServerFails) {
    QList<MessageDto> batch;
    for (int i = 0; i < 80; ++i)
        batch << message(QString("m%1").arg(i, 2, 10, QChar('0')), "c1", i);
    messages->save(batch);
    const OlderMessages page = await(messages->fetchOlder("c1", kBase.addSecs(70), true, true));
    EXPECT_FALSE(page.fromServer);
    ASSERT_EQ(page.messages.size(), 50);
    EXPECT_EQ(page.messages.first().id, "m20");
    EXPECT_EQ(page.messages.last().id, "m69");
}

TEST_F(RepositoryTest, WritesQueuedForAUserNeverReachAnotherCache) {
    messages->save({message("m1", "c1", 1)});
    session->setIdentity(QString(), QString(), QString());  // signed out before the batch ran
    await(messages->flush());
    conversations->save({conversation("c1")});
    session->setIdentity(QStringLiteral("u-minh"), QString(), QString());
    await(conversations->flush());
    EXPECT_EQ(count("c1"), 0);
    EXPECT_TRUE(await(conversations->cached()).isEmpty());
    session->setIdentity(kUser, QString(), QString());
    EXPECT_EQ(count("c1"), 0);
    EXPECT_EQ(conversations->writeCount(), 0);
}

TEST_F(RepositoryTest, ConversationListWritesOnceAndRemovesOrphans) {
    messages->save({message("m1", "c1", 1), message("m2", "c2", 1), message("m3", "stray", 1)});
    await(messages->flush());
    for (int i = 1; i <= 10; ++i) {
        QList<ConversationDto> list{conversation("c1"), conversation("c2")};
        list.first().name = QString("lần %1").arg(i);
        conversations->save(list);
    }
    ASSERT_TRUE(korvi::test::waitUntil([&] { return conversations->writeCount() > 0; }));
    const auto saved = await(conversations->cached());
    EXPECT_EQ(conversations->writeCount(), 1);
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved.first().name, "lần 10");
    EXPECT_EQ(count("stray"), 0);  // first write: orphans removed

    // Same ids: messages of conversations outside the list are left alone.
    messages->save({message("m4", "stray", 2)});
    await(messages->flush());
    conversations->save({conversation("c2"), conversation("c1")});
    await(conversations->flush());
    EXPECT_EQ(count("stray"), 1);
    EXPECT_EQ(await(conversations->cached()).first().id, "c2");

    // A conversation gone from the list loses its messages at the next write.
    conversations->save({conversation("c1")});
    await(conversations->flush());
    EXPECT_EQ(count("c2"), 0);
    EXPECT_EQ(count("stray"), 0);
    EXPECT_EQ(count("c1"), 1);
    EXPECT_TRUE(await(database->hasCache()));
}

// After the first whole write only changed records are written: whatever the list does (a
// record changed, moved, gone, new, the database changed under it), the cache reads it back.
TEST_F(RepositoryTest, ConversationListChangesReadBackExactly) {
    const auto named = [](const char* id, const char* name) {
        ConversationDto c = conversation(id);
        c.name = QString::fromUtf8(name);
        return c;
    };
    const QList<QList<ConversationDto>> steps{
        {named("c1", "Một"), named("c2", "Hai"), named("c3", "Ba")},
        {named("c3", "Ba mới"), named("c1", "Một"), named("c2", "Hai")},
        {named("c1", "Một"), named("c2", "Hai")},
        {named("c4", "Bốn"), named("c1", "Một"), named("c2", "Hai đã đổi")},
        {named("c4", "Bốn"), named("c1", "Một"), named("c2", "Hai đã đổi")},
    };
    const auto readBack = [&] {
        QStringList out;
        for (const ConversationDto& c : await(conversations->cached())) out << c.id + ":" + c.name;
        return out;
    };
    for (qsizetype i = 0; i < steps.size(); ++i) {
        conversations->save(steps[i]);
        await(conversations->flush());
        QStringList expected;
        for (const ConversationDto& c : steps[i]) expected << c.id + ":" + c.name;
        EXPECT_EQ(readBack(), expected) << "step " << i;
    }

    // Rows written behind the repository's back (another database file under the same user
    // after a switch) are replaced by a whole write.
    session->setIdentity(QStringLiteral("u-minh"), QString(), QString());
    conversations->save({named("m1", "Của Minh")});
    await(conversations->flush());
    session->setIdentity(kUser, QString(), QString());
    rows(QStringLiteral("insert into conversations (id, position, json) values ('x', 9, '{}')"));
    conversations->save(steps.first());
    await(conversations->flush());
    QStringList expected;
    for (const ConversationDto& c : steps.first()) expected << c.id + ":" + c.name;
    EXPECT_EQ(readBack(), expected);
}

// A later start reads the cached list; its first save then writes only what changed (one chat
// marked read among many), not the whole list again.
TEST_F(RepositoryTest, AReadCacheTakesOnlyTheChangedRecordOnTheFirstSave) {
    QList<ConversationDto> list;
    for (int i = 0; i < 20; ++i) list << conversation(QStringLiteral("c%1").arg(i));
    conversations->save(list);
    await(conversations->flush());

    ConversationRepository later(*api, *database, *session);
    ASSERT_EQ(await(later.cached()).size(), list.size());
    list[3].unreadCount = 7;
    // Rows changed on the database's one connection since it opened.
    const auto changes = [&] {
        LocalDatabase::Handle db = await(database->current());
        return await(db->run<qint64>([](SqlConnection& c) {
            return c.query(QStringLiteral("select total_changes()")).first().first().toLongLong();
        }));
    };
    const qint64 before = changes();
    later.save(list);
    await(later.flush());
    EXPECT_EQ(changes() - before, 1);
    QStringList unread;
    for (const ConversationDto& c : await(later.cached())) unread << QString::number(c.unreadCount);
    EXPECT_EQ(unread.at(3), QStringLiteral("7"));
    EXPECT_EQ(unread.at(4), QStringLiteral("0"));
}

// A burst of hub messages is written as it comes, without waiting for the pause: the queue never
// holds more than one batch of it.
TEST_F(RepositoryTest, ABurstIsWrittenWithoutWaitingForThePause) {
    messages->setWriteDelayMs(3600 * 1000);
    const int burst = MessageRepository::kBurstJobs + 10;
    for (int i = 0; i < burst; ++i)
        Q_EMIT hub->messageReceived(
            message(QStringLiteral("b%1").arg(i), QStringLiteral("c%1").arg(i % 10), i));
    // Counted straight from the database: reading through the repository would write first.
    const auto stored = [&] {
        LocalDatabase::Handle db = await(database->current());
        return await(db->run<int>([](SqlConnection& c) {
            return c.query(QStringLiteral("select count(*) from messages")).first().first().toInt();
        }));
    };
    // The first full batch reaches the cache by itself; the rest waits for the pause.
    EXPECT_TRUE(korvi::test::waitUntil([&] { return stored() == MessageRepository::kBurstJobs; }));
    await(messages->flush());
    EXPECT_EQ(stored(), burst);
}
