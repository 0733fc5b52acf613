// Group administration over the hub: who may do what, and who hears about it.
#include "devserver_fixture.h"

namespace devserver::test {
namespace {

const QString kRefused =
    QStringLiteral("An unexpected error occurred invoking '%1' on the server. HubException: ");

class HubGroupTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        for (const char* name : {"lan.tran", "minh.le", "tuan.hoang", "huong.vu"}) {
            sessions.insert(name, http->login(name));
            hubs.insert(name, connect(sessions.value(name)).release());
        }
        const QJsonObject created =
            hub("lan.tran")
                ->invoke("CreateGroup",
                         {QJsonObject{{"groupName", "  Nhóm thử  "},
                                      {"memberIds", QJsonArray{id("minh.le"), id("tuan.hoang")}}}});
        group = created.value("result").toObject().value("id").toString();
    }
    void TearDown() override { qDeleteAll(hubs); }
    HubPeer* hub(const char* name) { return hubs.value(name); }
    QString id(const char* name) { return sessions.value(name).userId; }
    void expectOk(const char* who, const QString& method, const QJsonArray& args) {
        const QJsonObject c = hub(who)->invoke(method, args);
        EXPECT_EQ(c.value("type").toInt(), 3);
        EXPECT_FALSE(c.contains("error"))
            << method.toStdString() << ": " << c.value("error").toString().toStdString();
    }
    void expectRefused(const char* who, const QString& method, const QJsonArray& args) {
        const QString error = hub(who)->invoke(method, args).value("error").toString();
        EXPECT_TRUE(error.startsWith(kRefused.arg(method)))
            << who << " " << method.toStdString() << ": " << error.toStdString();
    }
    QJsonObject lastUpdate(const char* who) {
        const auto updates = hub(who)->events("AddedToConversation");
        return updates.isEmpty() ? QJsonObject() : updates.last()[0].toObject();
    }
    QJsonObject memberIn(const QJsonObject& conversation, const QString& userId) {
        for (const QJsonValue& p : conversation.value("participants").toArray())
            if (p.toObject().value("userId").toString() == userId) return p.toObject();
        return {};
    }

    QHash<QString, Session> sessions;
    QHash<QString, HubPeer*> hubs;
    QString group;
};

TEST_F(HubGroupTest, CreateGroupTellsEveryMember) {
    ASSERT_FALSE(group.isEmpty());
    for (const char* name : {"lan.tran", "minh.le", "tuan.hoang"}) {
        ASSERT_TRUE(hub(name)->waitEvent("ConversationCreated")) << name;
        const QJsonObject c = hub(name)->events("ConversationCreated")[0][0].toObject();
        EXPECT_EQ(c.value("name").toString(), QStringLiteral("Nhóm thử"));
        EXPECT_TRUE(c.value("lastMessage").isObject());  // lists show only conversations with one
    }
    EXPECT_TRUE(
        memberIn(hub("lan.tran")->events("ConversationCreated")[0][0].toObject(), id("lan.tran"))
            .value("isFounder")
            .toBool());
    EXPECT_TRUE(hub("huong.vu")->events("ConversationCreated").isEmpty());
    expectRefused("lan.tran", "CreateGroup",
                  {QJsonObject{{"groupName", " "}, {"memberIds", QJsonArray{id("minh.le")}}}});
    expectRefused("lan.tran", "CreateGroup",
                  {QJsonObject{{"groupName", "x"}, {"memberIds", QJsonArray{"nobody"}}}});
}

TEST_F(HubGroupTest, MembersAndAdministratorsFollowThePermissionRules) {
    // A plain member can neither add, remove, rename nor grant.
    expectRefused("tuan.hoang", "AddMemberToGroup", {group, id("huong.vu")});
    expectRefused("tuan.hoang", "RenameGroup", {group, "Đổi"});
    expectRefused("tuan.hoang", "SetGroupAdmin", {group, id("tuan.hoang")});

    expectOk("lan.tran", "SetGroupAdmin", {group, id("minh.le")});
    ASSERT_TRUE(hub("tuan.hoang")->waitEvent("AddedToConversation"));
    EXPECT_TRUE(memberIn(lastUpdate("tuan.hoang"), id("minh.le")).value("isAdmin").toBool());

    // An administrator adds a member, who hears of it and then sees the note.
    expectOk("minh.le", "AddMemberToGroup", {group, id("huong.vu")});
    ASSERT_TRUE(hub("huong.vu")->waitEvent("AddedToConversation"));
    EXPECT_EQ(
        hub("huong.vu")->events("AddedToConversation")[0][0].toObject().value("id").toString(),
        group);
    ASSERT_TRUE(hub("huong.vu")->waitEvent("ReceiveMessage"));
    EXPECT_EQ(hub("huong.vu")->events("ReceiveMessage")[0][0].toObject().value("type").toInt(), 3);
    expectRefused("minh.le", "AddMemberToGroup", {group, id("huong.vu")});

    // Administrators cannot be removed before losing the right; the founder's right stays.
    expectRefused("lan.tran", "RemoveMemberFromGroup", {group, id("minh.le")});
    expectRefused("minh.le", "RemoveGroupAdmin", {group, id("lan.tran")});
    expectOk("lan.tran", "RemoveGroupAdmin", {group, id("minh.le")});
    expectOk("lan.tran", "RemoveMemberFromGroup", {group, id("minh.le")});
    ASSERT_TRUE(hub("minh.le")->waitEvent("RemovedFromConversation"));
    EXPECT_EQ(hub("minh.le")->events("RemovedFromConversation")[0], QJsonArray{group});
    expectRefused("minh.le", "RenameGroup", {group, "Không còn là thành viên"});

    expectOk("lan.tran", "RenameGroup", {group, " Nhóm mới "});
    ASSERT_TRUE(korvi::test::waitUntil(
        [&] { return lastUpdate("tuan.hoang").value("name") == "Nhóm mới"; }));
}

TEST_F(HubGroupTest, OnlyTheFounderClosesReopensAndDeletes) {
    expectOk("lan.tran", "SetGroupAdmin", {group, id("minh.le")});
    expectRefused("minh.le", "CloseGroup", {group});
    expectOk("lan.tran", "CloseGroup", {group});
    ASSERT_TRUE(hub("tuan.hoang")->waitEvent("ConversationLockChanged"));
    EXPECT_EQ(hub("tuan.hoang")->events("ConversationLockChanged")[0], (QJsonArray{group, true}));
    const QJsonObject text{
        {"conversationId", group}, {"content", "Còn gửi được không?"}, {"type", 0}};
    expectRefused("tuan.hoang", "SendMessage", {text});
    expectRefused(
        "tuan.hoang", "CreatePoll",
        {QJsonObject{
            {"conversationId", group}, {"question", "?"}, {"options", QJsonArray{"a", "b"}}}});

    expectOk("lan.tran", "ReopenGroup", {group});
    ASSERT_TRUE(hub("tuan.hoang")->waitEvent("ConversationLockChanged", 2));
    EXPECT_EQ(hub("tuan.hoang")->events("ConversationLockChanged")[1], (QJsonArray{group, false}));
    expectOk("tuan.hoang", "SendMessage", {text});

    expectRefused("minh.le", "DeleteGroup", {group});
    expectOk("lan.tran", "DeleteGroup", {group});
    for (const char* name : {"lan.tran", "minh.le", "tuan.hoang"}) {
        ASSERT_TRUE(hub(name)->waitEvent("RemovedFromConversation")) << name;
        EXPECT_EQ(hub(name)->events("RemovedFromConversation")[0], QJsonArray{group});
    }
    EXPECT_EQ(http->get("api/conversations/" + group + "/messages",
                        sessions.value("lan.tran").accessToken)
                  .status,
              404);
}

TEST_F(HubGroupTest, FounderHandsOverBeforeLeaving) {
    expectRefused("lan.tran", "LeaveGroup", {group});
    expectRefused("minh.le", "TransferGroupFounder", {group, id("minh.le")});
    expectOk("lan.tran", "TransferGroupFounder", {group, id("minh.le")});
    ASSERT_TRUE(hub("tuan.hoang")->waitEvent("AddedToConversation"));
    const QJsonObject update = lastUpdate("tuan.hoang");
    EXPECT_TRUE(memberIn(update, id("minh.le")).value("isFounder").toBool());
    EXPECT_FALSE(memberIn(update, id("lan.tran")).value("isFounder").toBool());
    EXPECT_TRUE(memberIn(update, id("lan.tran")).value("isAdmin").toBool());

    expectOk("lan.tran", "LeaveGroup", {group});
    ASSERT_TRUE(hub("lan.tran")->waitEvent("RemovedFromConversation"));
    ASSERT_TRUE(korvi::test::waitUntil(
        [&] { return memberIn(lastUpdate("minh.le"), id("lan.tran")).isEmpty(); }));
    EXPECT_EQ(http->get("api/conversations/" + group + "/messages",
                        sessions.value("lan.tran").accessToken)
                  .status,
              403);
}

}  // namespace
}  // namespace devserver::test
