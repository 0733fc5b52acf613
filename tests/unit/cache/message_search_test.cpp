#include <QSignalSpy>

#include "cache_fixture.h"
#include "repositories/message_repository.h"
#include "repositories/message_search_repository.h"
#include "services/api_service.h"
#include "services/message_search_index.h"

using korvi::test::await;

namespace {
const QDateTime kBase = QDateTime::fromSecsSinceEpoch(1'780'000'000);

MessageDto message(const QString& id, const QString& conversation, qint64 secondsAfterBase,
                   const QString& content, const QString& sender = QStringLiteral("u-minh"),
                   const QString& senderName = QStringLiteral("Đặng Văn Minh")) {
    MessageDto m;
    m.id = id;
    m.conversationId = conversation;
    m.senderId = sender;
    m.senderName = senderName;
    m.content = content;
    m.sentAt = kBase.addSecs(secondsAfterBase);
    return m;
}

MessageDto fileMessage(const QString& id, const QString& conversation, qint64 seconds,
                       const QString& fileName, const QString& caption) {
    MessageDto m = message(id, conversation, seconds, QString());
    m.type = MessageType::File;
    AttachmentDto a;
    a.id = id + QStringLiteral("-a");
    a.fileName = fileName;
    m.attachments = {a};
    m.caption = caption;
    return m;
}

QStringList idsOf(const QList<MessageDto>& list) {
    QStringList out;
    for (const MessageDto& m : list) out << m.id;
    return out;
}
}  // namespace

// The index over a real encrypted cache, written through MessageRepository as the client does.
class MessageSearchTest : public CacheFixture {
protected:
    void SetUp() override {
        CacheFixture::SetUp();
        api = std::make_unique<ApiService>(
            ApiService::Options{QUrl("http://127.0.0.1:9/"), HttpTimeouts{}, true}, *session);
        messages = std::make_unique<MessageRepository>(*api, *database, *session, nullptr);
        messages->setWriteDelayMs(20);
        search = std::make_unique<MessageSearchRepository>(*database, *messages);
    }
    void TearDown() override {
        search.reset();
        messages.reset();
        api->dispose();
    }
    QStringList find(const QString& text) {
        MessageSearchQuery q;
        q.text = text;
        return idsOf(await(search->search(q)));
    }
    qint64 indexRows() {
        auto db = open();
        return await(db->select(QStringLiteral("select count(*) from message_search")))
            .first()
            .value(0)
            .toLongLong();
    }

    std::unique_ptr<ApiService> api;
    std::unique_ptr<MessageRepository> messages;
    std::unique_ptr<MessageSearchRepository> search;
};

TEST_F(MessageSearchTest, FoldsTextFileNamesCaptionsAndSendersLikeEverySearchBox) {
    messages->save({
        message("text", "c1", 1, QStringLiteral("Báo cáo QUÝ ba đã xong")),
        fileMessage("file", "c2", 2, QStringLiteral("Hợp_đồng-Đà_Nẵng.pdf"),
                    QStringLiteral("Bản ký rồi")),
        message("other", "c2", 3, QStringLiteral("hẹn gặp"), QStringLiteral("u-lan"),
                QStringLiteral("Trần Thị Lan")),
        // Separate combining accents fold like precomposed letters.
        message("nfd", "c3", 4, QStringLiteral("Tie\u0302\u0301ng Vie\u0323\u0302t")),
    });
    const struct {
        QString query;
        QStringList ids;
    } cases[] = {
        {"bao cao", {"text"}},            // accents and case
        {"BÁO  quý", {"text"}},           // the query folds too; words in any order
        {"cao bao", {"text"}},            //
        {"da", {"nfd", "file", "text"}},  // "đã", "Đà" and "Đặng": "đ" is d; word prefixes
        {"hop dong", {"file"}},           // file name split at "_" and "-"
        {"nang.pdf", {"file"}},           // punctuation in the query splits words alike
        {"ban ky", {"file"}},             // caption
        {"tran lan", {"other"}},          // sender's name
        {"minh", {"nfd", "file", "text"}},  // newest first
        {"tiếng việt", {"nfd"}},
        {"ao", {}},        // a word prefix, not any substring
        {"xong gặp", {}},  // every word in one message
    };
    for (const auto& c : cases) EXPECT_EQ(find(c.query), c.ids) << c.query.toStdString();
}

TEST_F(MessageSearchTest, QueryTextNeverBecomesIndexSyntax) {
    messages->save({message("m", "c1", 1, QStringLiteral("or near \"x\" body"))});
    const QStringList hostile{
        "\"", "*", "NEAR(", "a OR", "body:", "{body}", "'; drop table messages; --",
        "^x", "-", "\"x\"*"};
    for (const QString& q : hostile) EXPECT_NO_FATAL_FAILURE(find(q)) << q.toStdString();
    EXPECT_EQ(find("or"), QStringList{"m"});
    EXPECT_EQ(find("near(x"), QStringList{"m"});
    EXPECT_EQ(find("\"x\"*"), QStringList{"m"});
    EXPECT_TRUE(find("*").isEmpty());
    // The filter tokens are not searchable as words.
    EXPECT_TRUE(find("kvu").isEmpty());
    auto db = open();
    EXPECT_EQ(await(db->select(QStringLiteral("select count(*) from messages"))).first().value(0),
              1);
}

TEST_F(MessageSearchTest, EveryWritePathKeepsTheIndexCurrent) {
    QList<MessageDto> batch{message("a", "c1", 1, QStringLiteral("bản nháp cũ")),
                            message("reply", "c1", 2, QStringLiteral("trả lời"))};
    batch[1].replyToMessageId = QStringLiteral("a");
    batch[1].replyToContent = QStringLiteral("bản nháp cũ");
    messages->save(batch);
    EXPECT_EQ(find("nhap"), QStringList{"a"});

    // An edit changes the hit.
    messages->update("a", [](MessageDto m) {
        m.content = QStringLiteral("bản chính thức");
        return m;
    });
    EXPECT_TRUE(find("nhap").isEmpty());
    EXPECT_EQ(find("chinh thuc"), QStringList{"a"});

    // A page of history saving the same id again replaces its words.
    messages->save({message("a", "c1", 1, QStringLiteral("bản cuối"))});
    EXPECT_TRUE(find("chinh").isEmpty());
    EXPECT_EQ(find("cuoi"), QStringList{"a"});

    // A deletion removes it, and its tombstone text is not found either.
    messages->markDeleted("c1", "a");
    EXPECT_TRUE(find("cuoi").isEmpty());
    EXPECT_TRUE(find("xoa").isEmpty());
    EXPECT_EQ(find("tra loi"), QStringList{"reply"});

    // Pruning to the newest 200 and removing a conversation take their rows along.
    QList<MessageDto> many;
    for (int i = 0; i < 230; ++i)
        many << message(QString("p%1").arg(i), "c2", 100 + i, QString("tin số %1").arg(i));
    messages->save(many);
    EXPECT_EQ(find("tin").size(), 200);
    EXPECT_TRUE(find("29").isEmpty());
    EXPECT_EQ(find("30"), QStringList{"p30"});
    EXPECT_EQ(indexRows(), 201);
    messages->removeConversation("c2");
    EXPECT_TRUE(find("tin").isEmpty());
    EXPECT_EQ(indexRows(), 1);
}

TEST_F(MessageSearchTest, MessagesOfOneMillisecondEachKeepTheirOwnRow) {
    QList<MessageDto> burst;
    for (int i = 0; i < 5; ++i) burst << message(QString("s%1").arg(i), "c1", 7, "cùng lúc");
    messages->save(burst);
    EXPECT_EQ(find("cung luc").size(), 5);
    messages->markDeleted("c1", "s2");
    messages->update("s3", [](MessageDto m) {
        m.content = QStringLiteral("khác lúc");
        return m;
    });
    messages->save({message("s5", "c1", 7, "cùng lúc")});
    EXPECT_EQ(find("cung luc"), (QStringList{"s5", "s4", "s1", "s0"}));
    EXPECT_EQ(find("khac"), QStringList{"s3"});
    EXPECT_EQ(indexRows(), 5);

    // Times from outside at either end, or none, neither overflow the key nor collide.
    QList<MessageDto> odd;
    for (int i = 0; i < 3; ++i) {
        odd << message(QString("far%1").arg(i), "c2", 0, "lạ thường");
        odd.last().sentAt = QDateTime(QDate(9999, 12, 31), QTime(23, 59), Qt::UTC);
        odd << message(QString("none%1").arg(i), "c3", 0, "lạ thường");
        odd.last().sentAt = QDateTime();
        odd << message(QString("past%1").arg(i), "c4", 0, "lạ thường");
        odd.last().sentAt = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    }
    messages->save(odd);
    const QStringList found = find("la thuong");
    EXPECT_EQ(found.size(), 9);
    EXPECT_TRUE(found.first().startsWith("far"));
    messages->removeConversation("c2");
    EXPECT_EQ(find("la thuong").size(), 6);
    EXPECT_EQ(indexRows(), 11);
}

TEST_F(MessageSearchTest, FiltersNarrowByPersonConversationFilesAndDays) {
    messages->save({
        message("m1", "c1", 0, QStringLiteral("gửi tệp")),
        fileMessage("f1", "c1", 86400, QStringLiteral("tep-bao-gia.xlsx"), QString()),
        message("l1", "c2", 2 * 86400, QStringLiteral("tệp đâu"), QStringLiteral("u-lan"),
                QStringLiteral("Trần Thị Lan")),
        fileMessage("f2", "c2", 3 * 86400, QStringLiteral("anh.png"), QStringLiteral("tệp ảnh")),
    });
    const auto run = [&](MessageSearchQuery q) { return idsOf(await(search->search(q))); };
    MessageSearchQuery q;
    q.text = QStringLiteral("tep");
    EXPECT_EQ(run(q), (QStringList{"f2", "l1", "f1", "m1"}));
    q.senderId = QStringLiteral("u-minh");
    EXPECT_EQ(run(q), (QStringList{"f2", "f1", "m1"}));
    q.filesOnly = true;
    EXPECT_EQ(run(q), (QStringList{"f2", "f1"}));
    q.conversationId = QStringLiteral("c1");
    EXPECT_EQ(run(q), QStringList{"f1"});
    q = {};
    q.text = QStringLiteral("tep");
    q.from = kBase.addSecs(86400);
    q.until = kBase.addSecs(3 * 86400);
    EXPECT_EQ(run(q), (QStringList{"l1", "f1"}));
    // Filters alone search too; a date range alone asks for nothing.
    q = {};
    q.filesOnly = true;
    EXPECT_EQ(run(q), (QStringList{"f2", "f1"}));
    q = {};
    q.conversationId = QStringLiteral("c2");
    EXPECT_EQ(run(q), (QStringList{"f2", "l1"}));
    q = {};
    q.from = kBase;
    EXPECT_TRUE(run(q).isEmpty());
    const auto senders = await(search->senders());
    ASSERT_EQ(senders.size(), 2);
    EXPECT_EQ(senders.first().name, QStringLiteral("Đặng Văn Minh"));
}

TEST_F(MessageSearchTest, AnOlderCacheGetsItsIndexBuiltAndKeepsItsData) {
    QList<MessageDto> batch;
    for (int i = 0; i < 4500; ++i)
        batch << message(QString("o%1").arg(i), QString("c%1").arg(i % 30), i,
                         i == 4321 ? QStringLiteral("hoá đơn tháng") : QStringLiteral("chào"));
    messages->save(batch);
    await(messages->flush());
    // The cache as a build without the index left it.
    {
        auto db = open();
        for (const char* sql :
             {"drop trigger messages_search_insert", "drop trigger messages_search_update",
              "drop trigger messages_search_delete", "drop table message_search",
              "pragma user_version = 0"})
            await(db->execute(QString::fromLatin1(sql)));
    }
    messages.reset();
    search.reset();
    restart();
    messages = std::make_unique<MessageRepository>(*api, *database, *session, nullptr);
    search = std::make_unique<MessageSearchRepository>(*database, *messages);
    QSignalSpy building(database.get(), &LocalDatabase::searchIndexBuildingChanged);
    open();
    ASSERT_TRUE(korvi::test::waitUntil([&] { return !database->searchIndexBuilding(); }));
    EXPECT_EQ(building.count(), 2);  // started and ended
    EXPECT_EQ(find("hoa don"), QStringList{"o4321"});
    EXPECT_EQ(indexRows(), 4500);
    // The messages themselves are all still there.
    auto db = open();
    EXPECT_EQ(await(db->select(QStringLiteral("select count(*) from messages"))).first().value(0),
              4500);
    // A restart finds a complete index and builds nothing.
    search.reset();
    messages.reset();
    restart();
    messages = std::make_unique<MessageRepository>(*api, *database, *session, nullptr);
    search = std::make_unique<MessageSearchRepository>(*database, *messages);
    open();
    EXPECT_FALSE(database->searchIndexBuilding());
    EXPECT_EQ(find("hoa"), QStringList{"o4321"});
}

TEST(MessageSearchIndex, MatchesHeldMessagesByTheIndexRule) {
    const auto fields =
        message_search_index::fieldsOf(message("x", "c", 0, QStringLiteral("Gửi hợp đồng")));
    ASSERT_TRUE(fields);
    const auto terms = [](const char* q) { return message_search_index::queryTerms(q); };
    EXPECT_TRUE(message_search_index::matches(*fields, terms("hop GUI")));
    EXPECT_TRUE(message_search_index::matches(*fields, terms("dang")));  // sender
    EXPECT_FALSE(message_search_index::matches(*fields, terms("ong")));
    MessageDto deleted = message("y", "c", 0, QStringLiteral("x")).asDeleted();
    EXPECT_FALSE(message_search_index::fieldsOf(deleted));
    // The index reads the cached JSON directly, to the same fields.
    MessageDto system = message("s", "c", 0, QStringLiteral("đã thêm Lan"));
    system.type = MessageType::System;
    const MessageDto kinds[] = {
        message("x", "c", 0, QStringLiteral("Gửi hợp đồng")),
        fileMessage("f", "c", 0, QStringLiteral("Hợp đồng.pdf"), QStringLiteral("Bản ký")),
        fileMessage("g", "c", 0, QStringLiteral("ảnh.png"), QString()), deleted, system};
    for (const MessageDto& m : kinds)
        EXPECT_EQ(message_search_index::fieldsOfJson(m.toJson()), message_search_index::fieldsOf(m))
            << m.id.toStdString();
}
