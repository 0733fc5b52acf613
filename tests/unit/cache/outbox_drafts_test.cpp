#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "cache_fixture.h"
#include "services/signalr_service.h"
#include "viewmodels/drafts_vm.h"
#include "viewmodels/outbox_vm.h"

using korvi::test::await;

namespace {
OutboxItem item(const QString& content) {
    OutboxItem i;
    i.clientId = newClientId();
    i.conversationId = QStringLiteral("c1");
    i.content = content;
    i.createdAt = QDateTime::currentDateTime().addSecs(-60);
    return i;
}

QStringList contents(const QList<OutboxItem>& items) {
    QStringList out;
    for (const OutboxItem& i : items) out << i.content;
    return out;
}

// Counts writes so a test can tell one save from ten.
class CountingPreferences final : public Preferences {
public:
    std::optional<QString> value(const QString& key) const override { return inner.value(key); }
    bool contains(const QString& key) const override { return inner.contains(key); }
    void setValue(const QString& key, const QString& value) override {
        ++writes;
        inner.setValue(key, value);
    }
    void remove(const QString& key) override {
        ++writes;
        inner.remove(key);
    }
    QStringList keysWithPrefix(const QString& prefix) const override {
        return inner.keysWithPrefix(prefix);
    }
    MemoryPreferences inner;
    int writes = 0;
};
}  // namespace

TEST(ClientId, IsARandomVersion4Uuid) {
    const QRegularExpression form(
        "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString id = newClientId();
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 500);
}

// The outbox with a scripted hub: each send answers what the test queued.
class OutboxTest : public CacheFixture {
protected:
    void SetUp() override {
        CacheFixture::SetUp();
        hub = std::make_unique<SignalRService>(QUrl("http://127.0.0.1:9/"),
                                               []() -> QCoro::Task<QString> { co_return {}; });
    }
    std::unique_ptr<OutboxVM> makeOutbox() {
        auto outbox = std::make_unique<OutboxVM>(*session, prefs, *hub);
        outbox->setSender([this](SendMessageRequest r) -> QCoro::Task<SendResult> {
            sent << r;
            const SendResult result = answers.isEmpty() ? SendResult::Offline : answers.takeFirst();
            co_return result;
        });
        return outbox;
    }
    QStringList sentContents() const {
        QStringList out;
        for (const auto& r : sent) out << r.content;
        return out;
    }

    std::unique_ptr<SignalRService> hub;
    QList<SendResult> answers;
    QList<SendMessageRequest> sent;
};

TEST_F(OutboxTest, RejectedItemDoesNotBlockAndRetryKeepsItsPlace) {
    auto outbox = makeOutbox();
    outbox->enqueue(item("một"));  // offline: stays
    outbox->enqueue(item("hai"));
    const QDateTime created = outbox->items().first().createdAt;
    sent.clear();
    answers = {SendResult::Rejected, SendResult::Sent};
    Q_EMIT hub->connectionChanged(true);
    ASSERT_TRUE(korvi::test::waitUntil([&] { return outbox->items().size() == 1; }));
    EXPECT_EQ(sentContents(), (QStringList{"một", "hai"}));
    EXPECT_TRUE(outbox->items().first().failed);
    EXPECT_EQ(outbox->items().first().toMessage(*session).sendStatus, MessageSendStatus::Failed);

    outbox->enqueue(item("ba"));
    answers = {SendResult::Offline};
    sent.clear();
    outbox->retry(outbox->items().first().clientId);
    ASSERT_TRUE(korvi::test::waitUntil([&] { return !sent.isEmpty(); }));
    EXPECT_EQ(sentContents(), QStringList{"một"});  // offline: stop, nothing skipped or failed
    EXPECT_EQ(contents(outbox->items()), (QStringList{"một", "ba"}));
    EXPECT_FALSE(outbox->items().first().failed);
    EXPECT_EQ(outbox->items().first().createdAt, created);
    EXPECT_EQ(sent.first().clientId, outbox->items().first().clientId);
}

TEST_F(OutboxTest, EchoOfOwnMessageRemovesTheItem) {
    auto outbox = makeOutbox();
    outbox->enqueue(item("một"));
    MessageDto echo;
    echo.id = "m1";
    echo.senderId = "someone-else";
    echo.clientId = outbox->items().first().clientId;
    Q_EMIT hub->messageReceived(echo);
    EXPECT_EQ(outbox->items().size(), 1);
    echo.senderId = kUser;
    Q_EMIT hub->messageReceived(echo);
    EXPECT_TRUE(outbox->items().isEmpty());
    EXPECT_FALSE(prefs.contains(outbox->storageKey()));
}

TEST_F(OutboxTest, SurvivesRestartAndSendsOnCreation) {
    OutboxItem reply = item("trả lời");
    reply.replyToMessageId = "m9";
    reply.replyToSenderName = "Minh";
    reply.replyToContent = "câu hỏi";
    {
        auto outbox = makeOutbox();
        outbox->enqueue(item("một"));
        outbox->enqueue(reply);
    }
    EXPECT_EQ(prefs.values.keys(), QStringList{"outbox." + kUser});
    sent.clear();
    answers = {SendResult::Sent, SendResult::Sent};
    auto outbox = makeOutbox();  // the sender is set after creation: the first flush is offline
    EXPECT_EQ(contents(outbox->items()), (QStringList{"một", "trả lời"}));
    EXPECT_EQ(outbox->items().last(), reply);
    Q_EMIT hub->connectionChanged(true);
    ASSERT_TRUE(korvi::test::waitUntil([&] { return outbox->items().isEmpty(); }));
    EXPECT_EQ(sent.last().replyToMessageId, QString("m9"));
    EXPECT_FALSE(prefs.contains("outbox." + kUser));
}

TEST_F(OutboxTest, UnreadableStoredOutboxStartsEmpty) {
    prefs.setValue("outbox." + kUser, "{not json");
    auto outbox = makeOutbox();
    EXPECT_TRUE(outbox->items().isEmpty());
    EXPECT_FALSE(prefs.contains("outbox." + kUser));
}

TEST(Drafts, SavesAfterAPauseAndOnlyRealChanges) {
    CountingPreferences prefs;
    DraftsVM drafts("u1", prefs);
    drafts.setSaveDelayMs(30);
    drafts.load();
    QString text;
    for (const char* letter : {"x", "i", "n", " ", "c", "h", "à", "o", "!", "!"}) {
        text += QString::fromUtf8(letter);
        drafts.set("c1", text);
    }
    EXPECT_EQ(drafts.draft("c1"), "xin chào!!");  // published at once
    EXPECT_EQ(prefs.writes, 0);
    ASSERT_TRUE(korvi::test::waitUntil([&] { return prefs.writes > 0; }));
    EXPECT_EQ(prefs.writes, 1);
    EXPECT_EQ(prefs.value("draft.u1.c1"), QString("xin chào!!"));

    drafts.set("c1", "xin chào!!");
    drafts.flush();
    EXPECT_EQ(prefs.writes, 1);

    drafts.set("c1", "   \n ");
    EXPECT_FALSE(drafts.drafts().contains("c1"));
    drafts.flush();
    EXPECT_FALSE(prefs.contains("draft.u1.c1"));
}

TEST(Drafts, LoadKeepsNewerTextAndOtherUsersApart) {
    MemoryPreferences prefs;
    prefs.setValue("draft.u1.c1", "đã lưu");
    prefs.setValue("draft.u1.c2", "cũ");
    prefs.setValue("draft.u1.c3", "");
    prefs.setValue("draft.u10.c4", "của người khác");
    DraftsVM drafts("u1", prefs);
    drafts.set("c2", "mới hơn");
    drafts.load();
    QHash<QString, QString> expected{{"c1", "đã lưu"}, {"c2", "mới hơn"}};
    EXPECT_EQ(drafts.drafts(), expected);
}
