// Server events become typed signals, each under its acceptance rule, and hub methods reach the
// server with their arguments in the right order.
#include "hub_fixture.h"

namespace hubtest {
namespace {

using korvi::test::await;
using korvi::test::waitUntil;

QString ids(const QList<MessageDto>& messages) {
    QStringList out;
    for (const MessageDto& m : messages) out << m.id;
    return out.join(',');
}

// One line per signal, so a whole sequence of events compares at once.
struct EventLog {
    explicit EventLog(SignalRService& s) {
        auto add = [this](const QString& line) { lines << line; };
        QObject::connect(&s, &SignalRService::messageReceived, [=](const MessageDto& m) {
            add("received " + m.id + " " + m.conversationId + " " + m.content);
        });
        QObject::connect(&s, &SignalRService::messageEdited,
                         [=](const MessageDto& m) { add("edited " + m.id + " " + m.content); });
        QObject::connect(&s, &SignalRService::messageDeleted, [=](const MessageDeletedEvent& e) {
            add("deleted " + e.conversationId + " " + e.messageId);
        });
        QObject::connect(&s, &SignalRService::pinnedMessagesChanged,
                         [=](const PinnedMessagesChangedEvent& e) {
                             add("pinned " + e.conversationId + " [" + ids(e.messages) + "]");
                         });
        QObject::connect(&s, &SignalRService::pollUpdated, [=](const PollUpdatedEvent& e) {
            add("poll " + e.conversationId + " " + e.messageId + " " + e.poll.question);
        });
        QObject::connect(&s, &SignalRService::userTyping, [=](const TypingEvent& e) {
            add("typing " + e.conversationId + " " + e.name);
        });
        QObject::connect(&s, &SignalRService::userStoppedTyping, [=](const TypingEvent& e) {
            add("stopped " + e.conversationId + " " + e.name);
        });
        QObject::connect(&s, &SignalRService::conversationCreated,
                         [=](const ConversationDto& c) { add("created " + c.id + " " + c.name); });
        QObject::connect(&s, &SignalRService::addedToConversation,
                         [=](const ConversationDto& c) { add("added " + c.id); });
        QObject::connect(&s, &SignalRService::removedFromConversation,
                         [=](const QString& id) { add("removed " + id); });
        QObject::connect(&s, &SignalRService::conversationLockChanged,
                         [=](const ConversationLockChangedEvent& e) {
                             add("lock " + e.conversationId + (e.isLocked ? " true" : " false"));
                         });
        QObject::connect(&s, &SignalRService::reactionUpdated, [=](const ReactionDto& r) {
            add("reaction " + r.messageId + " " + r.emoji);
        });
        QObject::connect(&s, &SignalRService::userOnline,
                         [=](const QString& id) { add("online " + id); });
        QObject::connect(&s, &SignalRService::userOffline,
                         [=](const QString& id) { add("offline " + id); });
        QObject::connect(&s, &SignalRService::messagesDelivered, [=](const ReceiptEvent& e) {
            add("delivered " + e.conversationId + " [" + e.userIds.join(',') + "] " +
                e.at.toUTC().toString(Qt::ISODate));
        });
        QObject::connect(&s, &SignalRService::messagesRead, [=](const ReceiptEvent& e) {
            add("read " + e.conversationId + " [" + e.userIds.join(',') + "] " +
                e.at.toUTC().toString(Qt::ISODate));
        });
        QObject::connect(&s, &SignalRService::storageItemSaved,
                         [=](const StorageItemDto& i) { add("saved " + i.id); });
        QObject::connect(&s, &SignalRService::storageItemPurged,
                         [=](const QString& id) { add("purged " + id); });
    }
    QStringList lines;
};

class HubEventsTest : public HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        lan = login("lan.tran");
        hub = service(lan.access);
        log = std::make_unique<EventLog>(*hub);
        await(hub->connectHub());
        ASSERT_TRUE(hub->isConnected());
    }

    // Pushes one event and gives the lines it produced: a marker event after it tells when the
    // server's frames up to it have been handled.
    QStringList push(const QString& target, const QJsonArray& args) {
        const QString marker = QString("marker-%1").arg(++markers);
        log->lines.clear();
        server->pushEvent(lan.userId, target, args);
        server->pushEvent(lan.userId, "StorageItemPurged", {marker});
        EXPECT_TRUE(waitUntil([&] { return log->lines.contains("purged " + marker); }));
        log->lines.removeAll("purged " + marker);
        return log->lines;
    }

    Tokens lan;
    std::unique_ptr<SignalRService> hub;
    std::unique_ptr<EventLog> log;
    int markers = 0;
};

TEST_F(HubEventsTest, EveryEventKindIsDecodedOrDroppedByItsRule) {
    const QString t = "2026-03-14T02:05:00Z";
    const QJsonObject message{{"id", "m1"}, {"conversationId", "c1"}, {"content", "xin chào"}};
    const struct {
        const char* target;
        QJsonArray args;
        QStringList expected;
    } cases[] = {
        {"ReceiveMessage", {message}, {"received m1 c1 xin chào"}},
        {"ReceiveMessage", {"not an object"}, {"received   "}},
        {"ReceiveMessage", {}, {}},
        {"MessageEdited", {message, "extra"}, {"edited m1 xin chào"}},
        {"MessageDeleted", {"m1", "c1"}, {"deleted c1 m1"}},
        {"MessageDeleted", {"m1"}, {}},
        {"PinnedMessagesChanged",
         {"c1", QJsonArray{message, QJsonObject{{"id", "m2"}}}},
         {"pinned c1 [m1,m2]"}},
        {"PinnedMessagesChanged", {"c1", "m1"}, {"pinned c1 []"}},
        {"PollUpdated", {"c1", "m1", QJsonObject{{"question", "Ăn gì?"}}}, {"poll c1 m1 Ăn gì?"}},
        {"PollUpdated", {"c1", "m1"}, {}},
        {"UserTyping", {"c1", "Lan"}, {"typing c1 Lan"}},
        {"UserStoppedTyping", {"c1", "Lan"}, {"stopped c1 Lan"}},
        {"UserTyping", {"c1"}, {}},
        {"ConversationCreated", {QJsonObject{{"id", "c9"}, {"name", "Nhóm"}}}, {"created c9 Nhóm"}},
        {"AddedToConversation", {QJsonObject{{"id", "c9"}}}, {"added c9"}},
        {"RemovedFromConversation", {"c9"}, {"removed c9"}},
        {"RemovedFromConversation", {}, {}},
        {"ConversationLockChanged", {"c1", true}, {"lock c1 true"}},
        {"ConversationLockChanged", {"c1", "true"}, {"lock c1 false"}},
        {"ConversationLockChanged", {"c1", 1}, {"lock c1 false"}},
        {"ReactionUpdated", {QJsonObject{{"messageId", "m1"}, {"emoji", "👍"}}}, {"reaction m1 👍"}},
        {"UserOnline", {"u1"}, {"online u1"}},
        {"UserOffline", {"u1"}, {"offline u1"}},
        {"MessagesDelivered", {"c1", QJsonArray{"u1", 7}, t}, {"delivered c1 [u1,7] " + t}},
        {"MessagesDelivered", {"c1", "u1", t}, {"delivered c1 [] " + t}},
        {"MessagesDelivered", {"c1", QJsonArray{"u1"}, "hôm qua"}, {}},
        {"MessagesDelivered", {"c1", QJsonArray{"u1"}}, {}},
        {"MessagesRead", {"c1", "u2", t}, {"read c1 [u2] " + t}},
        {"MessagesRead", {"c1", "u2", "not a time"}, {}},
        {"MessagesRead", {"c1", "u2", QJsonValue()}, {}},
        {"StorageItemSaved", {QJsonObject{{"id", "s1"}}}, {"saved s1"}},
        {"StorageItemPurged", {"s1"}, {"purged s1"}},
        {"NoSuchEvent", {"x"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.target, QJsonDocument(c.args).toJson()).toStdString());
        EXPECT_EQ(push(c.target, c.args), c.expected);
    }
}

TEST_F(HubEventsTest, MessagesAndPresenceFromOtherUsersArrive) {
    const Tokens minh = login("minh.le");
    auto minhHub = service(minh.access);
    await(minhHub->connectHub());
    ASSERT_TRUE(waitUntil([&] { return log->lines.contains("online " + minh.userId); }));

    const std::optional<ConversationDto> direct =
        await(minhHub->openDirectConversation(lan.userId));
    ASSERT_TRUE(direct);
    EXPECT_FALSE(direct->id.isEmpty());
    EXPECT_EQ(await(minhHub->trySendMessage(SendMessageRequest::text(direct->id, "Chào Lan"))),
              SendResult::Sent);
    ASSERT_TRUE(waitUntil([&] {
        return log->lines.filter(QRegularExpression("^received .* " + direct->id + " Chào Lan$"))
                   .size() == 1;
    }));

    await(minhHub->disconnectHub());
    EXPECT_TRUE(waitUntil([&] { return log->lines.contains("offline " + minh.userId); }));
}

TEST_F(HubEventsTest, HubMethodsSendTheirArgumentsInOrderAndReportRefusals) {
    const QString minhId = server->userIdOf("minh.le");
    const std::optional<ConversationDto> direct = await(hub->openDirectConversation(minhId));
    ASSERT_TRUE(direct);
    EXPECT_FALSE(await(hub->openDirectConversation("no-such-user")));

    // A refused message is told apart from a connection problem.
    EXPECT_EQ(await(hub->trySendMessage(SendMessageRequest::text(direct->id, "   "))),
              SendResult::Rejected);
    EXPECT_FALSE(await(hub->sendMessage(SendMessageRequest::text(direct->id, "   "))));

    // Single-message methods take the message first, DeleteMessages the conversation first.
    ASSERT_TRUE(await(hub->sendMessage(SendMessageRequest::text(direct->id, "một"))));
    ASSERT_TRUE(await(hub->sendMessage(SendMessageRequest::text(direct->id, "hai"))));
    QStringList mine;
    ASSERT_TRUE(waitUntil([&] {
        mine.clear();
        for (const QString& line : log->lines)
            if (line.startsWith("received ") && line.contains(direct->id))
                mine << line.split(' ')[1];
        return mine.size() == 2;
    }));
    EXPECT_TRUE(await(hub->pinMessage(mine[0], direct->id)));
    EXPECT_TRUE(await(hub->unpinMessage(mine[0], direct->id)));
    EXPECT_TRUE(await(hub->deleteMessage(mine[0], direct->id)));
    EXPECT_TRUE(await(hub->deleteMessages(direct->id, {mine[1]})));

    const std::optional<ConversationDto> group = await(hub->createGroup("Nhóm thử", {minhId}));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->name, "Nhóm thử");
    EXPECT_TRUE(await(hub->renameGroup(group->id, "Nhóm mới")));

    // One attachment goes as NotifyFileUploaded, with a caption only when it has text.
    server->resetRequestCounts();
    AttachmentDto file;
    file.id = "a1";
    await(hub->notifyFilesUploaded(direct->id, {file}, QString("   ")));
    await(hub->notifyFileUploaded(direct->id, file, QString(" ảnh ")));
    await(hub->notifyFilesUploaded(direct->id, {file, file}, std::nullopt));
    EXPECT_EQ(server->requestCount("HUB NotifyFileUploaded"), 1);
    EXPECT_EQ(server->requestCount("HUB NotifyFileUploadedWithCaption"), 1);
    EXPECT_EQ(server->requestCount("HUB NotifyFilesUploaded"), 1);
}

}  // namespace
}  // namespace hubtest
