// Hub methods with the events they cause to every party.
#include "devserver_fixture.h"
#include "server_state.h"

namespace devserver::test {
namespace {

const QString kRefused =
    QStringLiteral("An unexpected error occurred invoking '%1' on the server. HubException: ");

class HubMethodsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        lan = http->login("lan.tran");
        minh = http->login("minh.le");
        direct = directLanMinh(lan);
        lanHub = connect(lan);
        lanOther = connect(lan);
        minhHub = connect(minh);
    }
    static QJsonObject text(const QString& conversationId, const QString& content,
                            const QString& clientId = {}) {
        QJsonObject o{{"conversationId", conversationId},
                      {"content", content},
                      {"type", 0},
                      {"replyToMessageId", QJsonValue::Null},
                      {"payload", QJsonValue::Null}};
        if (!clientId.isEmpty()) o.insert("clientId", clientId);
        return o;
    }
    static void expectOk(const QJsonObject& completion) {
        EXPECT_EQ(completion.value("type").toInt(), 3);
        EXPECT_FALSE(completion.contains("error"))
            << completion.value("error").toString().toStdString();
    }
    static void expectRefused(const QJsonObject& completion, const QString& method) {
        EXPECT_TRUE(completion.value("error").toString().startsWith(kRefused.arg(method)))
            << completion.value("error").toString().toStdString();
    }
    QString groupId(const Session& s, const QString& name) {
        for (const QJsonValue& v : http->get("api/conversations", s.accessToken).array())
            if (v.toObject().value("name").toString() == name)
                return v.toObject().value("id").toString();
        return {};
    }
    QJsonObject sendAndGetEcho(const QString& content) {
        const qsizetype before = minhHub->events("ReceiveMessage").size();
        expectOk(lanHub->invoke("SendMessage", {text(direct, content)}));
        EXPECT_TRUE(minhHub->waitEvent("ReceiveMessage", int(before) + 1));
        return minhHub->events("ReceiveMessage").last()[0].toObject();
    }

    Session lan, minh;
    QString direct;
    std::unique_ptr<HubPeer> lanHub, lanOther, minhHub;
};

TEST_F(HubMethodsTest, SendMessageReachesEveryConnectionOfBothMembersOnce) {
    expectOk(lanHub->invoke("SendMessage", {text(direct, "Xin chào", "client-1")}));
    for (HubPeer* peer : {lanHub.get(), lanOther.get(), minhHub.get()}) {
        ASSERT_TRUE(peer->waitEvent("ReceiveMessage"));
        const QJsonObject m = peer->events("ReceiveMessage").first()[0].toObject();
        EXPECT_EQ(m.value("content").toString(), QStringLiteral("Xin chào"));
        EXPECT_EQ(m.value("clientId").toString(), QStringLiteral("client-1"));
        EXPECT_EQ(m.value("senderId").toString(), lan.userId);
        EXPECT_EQ(m.value("conversationId").toString(), direct);
    }
    // minh.le is online, so the sender learns it was delivered.
    ASSERT_TRUE(lanHub->waitEvent("MessagesDelivered"));
    EXPECT_EQ(lanHub->events("MessagesDelivered").last()[1].toArray(), QJsonArray{minh.userId});

    // A resend with the same client id is stored once and echoed only to the caller.
    expectOk(lanHub->invoke("SendMessage", {text(direct, "Xin chào", "client-1")}));
    ASSERT_TRUE(lanHub->waitEvent("ReceiveMessage", 2));
    HubPeer::settle();
    EXPECT_EQ(minhHub->events("ReceiveMessage").size(), 1);
    EXPECT_EQ(lanOther->events("ReceiveMessage").size(), 1);
    const QJsonArray page =
        http->get("api/conversations/" + direct + "/messages?pageSize=5", lan.accessToken).array();
    EXPECT_EQ(page.first().toObject().value("clientId").toString(), QStringLiteral("client-1"));
    EXPECT_NE(page[1].toObject().value("clientId").toString(), QStringLiteral("client-1"));
}

TEST_F(HubMethodsTest, RefusedSendsSayWhyInAHubException) {
    const QString announcements = groupId(lan, QStringLiteral("Thông báo công ty"));
    QString strangers;  // a group lan.tran is not in
    for (const Conversation& c : server->state().store.conversations())
        if (!c.member(lan.userId)) strangers = c.id;
    const QJsonObject cases[] = {
        text(announcements, "Bị khoá"),            // locked group
        text(direct, "   "),                       // blank
        text(strangers, "Không phải thành viên"),  // not a member
        QJsonObject{{"conversationId", direct},
                    {"content", "x"},
                    {"type", 6}},  // polls go through CreatePoll
        QJsonObject{{"conversationId", direct},
                    {"content", "x"},
                    {"type", 0},
                    {"replyToMessageId", "nope"}},
    };
    for (const QJsonObject& request : cases)
        expectRefused(lanHub->invoke("SendMessage", {request}), "SendMessage");
    HubPeer::settle();
    EXPECT_TRUE(minhHub->events("ReceiveMessage").isEmpty());
}

TEST_F(HubMethodsTest, ContactAndLocationMessagesAreFilledIn) {
    QJsonObject contact{
        {"conversationId", direct},
        {"content", "Danh thiếp: Đặng Minh Đức"},
        {"type", 4},
        {"payload", QString("{\"userId\":\"%1\"}").arg(server->userIdOf("duc.dang"))}};
    expectOk(lanHub->invoke("SendMessage", {contact}));
    ASSERT_TRUE(minhHub->waitEvent("ReceiveMessage"));
    const QJsonObject card =
        QJsonDocument::fromJson(
            minhHub->events("ReceiveMessage")[0][0].toObject().value("payload").toString().toUtf8())
            .object();
    EXPECT_EQ(card.keys(), (QStringList{"avatarUrl", "department", "displayName", "userId"}));
    EXPECT_EQ(card.value("department").toString(), QStringLiteral("Phòng Kỹ thuật"));

    QJsonObject location{{"conversationId", direct},
                         {"content", "Đã chia sẻ vị trí"},
                         {"type", 5},
                         {"payload", "{\"latitude\":200,\"longitude\":0}"}};
    expectRefused(lanHub->invoke("SendMessage", {location}), "SendMessage");
}

TEST_F(HubMethodsTest, EditDeletePinAndReactReachTheOtherMember) {
    const QJsonObject m = sendAndGetEcho("Bản nháp");
    const QString id = m.value("id").toString();

    expectOk(lanHub->invoke(
        "EditMessage",
        {QJsonObject{{"messageId", id}, {"conversationId", direct}, {"newContent", "Bản cuối"}}}));
    ASSERT_TRUE(minhHub->waitEvent("MessageEdited"));
    EXPECT_EQ(minhHub->events("MessageEdited")[0][0].toObject().value("content").toString(),
              QStringLiteral("Bản cuối"));
    EXPECT_TRUE(minhHub->events("MessageEdited")[0][0].toObject().value("isEdited").toBool());
    expectRefused(
        minhHub->invoke(
            "EditMessage",
            {QJsonObject{{"messageId", id}, {"conversationId", direct}, {"newContent", "x"}}}),
        "EditMessage");

    expectOk(minhHub->invoke(
        "ToggleReaction",
        {QJsonObject{{"messageId", id}, {"conversationId", direct}, {"emoji", "👍"}}}));
    expectOk(minhHub->invoke(
        "ToggleReaction",
        {QJsonObject{{"messageId", id}, {"conversationId", direct}, {"emoji", "❤️"}}}));
    expectOk(minhHub->invoke(
        "ToggleReaction",
        {QJsonObject{{"messageId", id}, {"conversationId", direct}, {"emoji", "❤️"}}}));
    ASSERT_TRUE(lanHub->waitEvent("ReactionUpdated", 3));
    const auto reactions = lanHub->events("ReactionUpdated");
    auto shape = [](const QJsonArray& a) {
        const QJsonObject o = a[0].toObject();
        return std::tuple(o.value("emoji").toString(), o.value("previousEmoji").toString(),
                          o.value("isRemove").toBool());
    };
    EXPECT_EQ(shape(reactions[0]), std::tuple(QStringLiteral("👍"), QString(), false));
    EXPECT_EQ(shape(reactions[1]),
              std::tuple(QStringLiteral("❤️"), QStringLiteral("👍"), false));
    EXPECT_EQ(shape(reactions[2]), std::tuple(QString(), QStringLiteral("❤️"), true));
    EXPECT_EQ(reactions[0][0].toObject().value("userId").toString(), minh.userId);

    expectOk(minhHub->invoke("PinMessage", {id, direct}));
    ASSERT_TRUE(lanHub->waitEvent("PinnedMessagesChanged"));
    const QJsonArray pinned = lanHub->events("PinnedMessagesChanged")[0][1].toArray();
    EXPECT_EQ(pinned.first().toObject().value("id").toString(), id);

    expectOk(minhHub->invoke("UnpinMessage", {id, direct}));
    ASSERT_TRUE(lanHub->waitEvent("PinnedMessagesChanged", 2));
    EXPECT_EQ(lanHub->events("PinnedMessagesChanged").last()[1].toArray().size(),
              pinned.size() - 1);
    expectOk(minhHub->invoke("PinMessage", {id, direct}));

    expectRefused(minhHub->invoke("DeleteMessage", {id, direct}), "DeleteMessage");
    expectOk(lanHub->invoke("DeleteMessage", {id, direct}));
    ASSERT_TRUE(minhHub->waitEvent("MessageDeleted"));
    EXPECT_EQ(minhHub->events("MessageDeleted")[0], (QJsonArray{id, direct}));
    // Deleting a pinned message unpins it; the pin the demo already had stays.
    ASSERT_TRUE(lanHub->waitEvent("PinnedMessagesChanged", 4));
    const QJsonArray after = lanHub->events("PinnedMessagesChanged").last()[1].toArray();
    EXPECT_EQ(after.size(), pinned.size() - 1);
    for (const QJsonValue& p : after) EXPECT_NE(p.toObject().value("id").toString(), id);
}

TEST_F(HubMethodsTest, DeleteRespectsTheTimeLimitAndBatches) {
    const QString a = sendAndGetEcho("một").value("id").toString();
    const QString b = sendAndGetEcho("hai").value("id").toString();
    expectOk(lanHub->invoke("DeleteMessages", {direct, QJsonArray{a, b}}));
    ASSERT_TRUE(minhHub->waitEvent("MessageDeleted", 2));

    const QString c = sendAndGetEcho("ba").value("id").toString();
    server->shiftClock(61 * 60 * 1000);
    expectRefused(lanHub->invoke("DeleteMessage", {c, direct}), "DeleteMessage");
}

TEST_F(HubMethodsTest, PollsVoteAndClose) {
    expectOk(lanHub->invoke("CreatePoll", {QJsonObject{{"conversationId", direct},
                                                       {"question", "Ăn gì?"},
                                                       {"options", QJsonArray{"Phở", "Bún", " "}},
                                                       {"allowMultiple", false}}}));
    ASSERT_TRUE(minhHub->waitEvent("ReceiveMessage"));
    const QJsonObject m = minhHub->events("ReceiveMessage")[0][0].toObject();
    EXPECT_EQ(m.value("type").toInt(), 6);
    const QJsonArray options = m.value("poll").toObject().value("options").toArray();
    ASSERT_EQ(options.size(), 2);
    const QString pho = options[0].toObject().value("id").toString();
    const QString bun = options[1].toObject().value("id").toString();

    expectRefused(minhHub->invoke("VotePoll", {m.value("id"), QJsonArray{pho, bun}}), "VotePoll");
    expectOk(minhHub->invoke("VotePoll", {m.value("id"), QJsonArray{bun}}));
    ASSERT_TRUE(lanHub->waitEvent("PollUpdated"));
    const QJsonArray update = lanHub->events("PollUpdated")[0];
    EXPECT_EQ(update[0].toString(), direct);
    EXPECT_EQ(
        update[2].toObject().value("options").toArray()[1].toObject().value("voterIds").toArray(),
        QJsonArray{minh.userId});

    expectRefused(minhHub->invoke("ClosePoll", {m.value("id")}), "ClosePoll");
    expectOk(lanHub->invoke("ClosePoll", {m.value("id")}));
    ASSERT_TRUE(minhHub->waitEvent("PollUpdated", 2));
    EXPECT_TRUE(minhHub->events("PollUpdated").last()[2].toObject().value("isClosed").toBool());
    expectRefused(minhHub->invoke("VotePoll", {m.value("id"), QJsonArray{pho}}), "VotePoll");
}

TEST_F(HubMethodsTest, FilesAnnouncedWithCaptionsAndAlbums) {
    auto file = [](const QString& id, const QString& type) {
        return QJsonObject{{"id", id},
                           {"fileName", id + ".png"},
                           {"contentType", type},
                           {"url", "api/files/" + id},
                           {"sizeBytes", 10},
                           {"durationMs", QJsonValue::Null},
                           {"waveform", ""}};
    };
    expectOk(lanHub->invoke("NotifyFileUploadedWithCaption",
                            {direct, file("a", "image/png"), "Ảnh đẹp"}));
    expectOk(
        lanHub->invoke("NotifyFilesUploaded",
                       {direct, QJsonArray{file("b", "image/png"), file("c", "image/jpeg")}, ""}));
    expectOk(lanHub->invoke("NotifyFileUploaded", {direct, file("d", "application/pdf")}));
    ASSERT_TRUE(minhHub->waitEvent("ReceiveMessage", 3));
    const auto got = minhHub->events("ReceiveMessage");
    EXPECT_EQ(got[0][0].toObject().value("type").toInt(), 1);
    EXPECT_EQ(got[0][0].toObject().value("payload").toString(),
              QStringLiteral("{\"caption\":\"Ảnh đẹp\"}"));
    EXPECT_EQ(got[1][0].toObject().value("attachments").toArray().size(), 2);
    EXPECT_TRUE(got[1][0].toObject().value("payload").isNull());
    EXPECT_EQ(got[2][0].toObject().value("type").toInt(), 2);
    EXPECT_TRUE(got[2][0]
                    .toObject()
                    .value("attachment")
                    .toObject()
                    .value("url")
                    .toString()
                    .startsWith(QLatin1String("http")));
    expectRefused(lanHub->invoke("NotifyFileUploaded", {direct, QJsonObject{{"id", "x"}}}),
                  "NotifyFileUploaded");
}

TEST_F(HubMethodsTest, ReadTypingAndPresence) {
    expectOk(minhHub->invoke("MarkConversationRead", {direct}));
    ASSERT_TRUE(lanHub->waitEvent("MessagesRead"));
    const QJsonArray read = lanHub->events("MessagesRead")[0];
    EXPECT_EQ(read[0].toString(), direct);
    EXPECT_EQ(read[1].toString(), minh.userId);
    EXPECT_TRUE(QDateTime::fromString(read[2].toString(), Qt::ISODateWithMs).isValid());
    for (const QJsonValue& r :
         http->get("api/conversations/" + direct + "/receipts", lan.accessToken).array())
        if (r.toObject().value("userId") == minh.userId) {
            EXPECT_EQ(r.toObject().value("lastReadAt"), read[2]);
        }

    expectOk(minhHub->invoke("StartTyping", {direct}));
    expectOk(minhHub->invoke("StopTyping", {direct}));
    ASSERT_TRUE(lanOther->waitEvent("UserStoppedTyping"));
    EXPECT_EQ(lanOther->events("UserTyping")[0],
              (QJsonArray{direct, QStringLiteral("Lê Văn Minh")}));
    EXPECT_TRUE(minhHub->events("UserTyping").isEmpty());

    const Session hung = http->login("hung.nguyen");
    auto hungHub = connect(hung);
    ASSERT_TRUE(korvi::test::waitUntil(
        [&] { return lanHub->events("UserOnline").contains(QJsonArray{hung.userId}); }));
    hungHub.reset();
    ASSERT_TRUE(lanHub->waitEvent("UserOffline"));
    EXPECT_EQ(lanHub->events("UserOffline")[0], QJsonArray{hung.userId});
    // hung.nguyen left; lan.tran and minh.le stay online.
    EXPECT_EQ(server->onlineUserIds().size(), 2);
}

TEST_F(HubMethodsTest, MessagesWaitingForAnOfflineMemberAreDeliveredWhenItConnects) {
    lanHub.reset();
    lanOther.reset();
    ASSERT_TRUE(
        korvi::test::waitUntil([&] { return server->hubConnectionCount(lan.userId) == 0; }));
    expectOk(minhHub->invoke("SendMessage", {text(direct, "Em có đó không?")}));
    HubPeer::settle();
    EXPECT_TRUE(minhHub->events("MessagesDelivered").isEmpty());

    lanHub = connect(lan);
    ASSERT_TRUE(minhHub->waitEvent("MessagesDelivered"));
    const QJsonArray delivered = minhHub->events("MessagesDelivered")[0];
    EXPECT_EQ(delivered[0].toString(), direct);
    EXPECT_EQ(delivered[1].toArray(), QJsonArray{lan.userId});
}

TEST_F(HubMethodsTest, HiddenConversationReturnsWithTheNextMessage) {
    ASSERT_EQ(http->post("api/conversations/" + direct + "/hide", {}, lan.accessToken).status, 204);
    auto listed = [&] {
        for (const QJsonValue& v : http->get("api/conversations", lan.accessToken).array())
            if (v.toObject().value("id").toString() == direct) return true;
        return false;
    };
    EXPECT_FALSE(listed());
    sendAndGetEcho("Lại là anh đây");
    EXPECT_TRUE(listed());
}

TEST_F(HubMethodsTest, OpenDirectCreatesOnceAndRefusesSelf) {
    const QString tam = server->userIdOf("tam.ha");
    const QJsonObject first = lanHub->invoke("OpenDirectConversation", {tam});
    const QJsonObject second = lanHub->invoke("OpenDirectConversation", {tam});
    EXPECT_EQ(first.value("result").toObject().value("name").toString(),
              QStringLiteral("Hà Minh Tâm"));
    EXPECT_EQ(first.value("result").toObject().value("id"),
              second.value("result").toObject().value("id"));
    expectRefused(lanHub->invoke("OpenDirectConversation", {lan.userId}), "OpenDirectConversation");
}

}  // namespace
}  // namespace devserver::test
