// Conversation, message, user, settings and source-group routes with the demo data.
#include "devserver_fixture.h"

namespace devserver::test {
namespace {

class RestTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        lan = http->login("lan.tran");
    }
    QJsonObject conversationNamed(const QString& name) {
        for (const QJsonValue& v : http->get("api/conversations", lan.accessToken).array())
            if (v.toObject().value("name").toString() == name) return v.toObject();
        return {};
    }
    Session lan;
};

TEST_F(RestTest, DemoListHasTheAdvertisedConversations) {
    const QJsonArray list = http->get("api/conversations", lan.accessToken).array();
    ASSERT_GE(list.size(), 6);
    bool locked = false, muted = false, pinned = false;
    QString previous;
    for (const QJsonValue& v : list) {
        const QJsonObject c = v.toObject();
        locked |= c.value("isLocked").toBool();
        muted |= c.value("muteEndsAt").isString();
        pinned |= c.value("isPinned").toBool();
        // Newest activity first.
        const QString sentAt = c.value("lastMessage").toObject().value("sentAt").toString();
        if (!previous.isEmpty()) {
            EXPECT_LE(sentAt, previous);
        }
        previous = sentAt;
        for (const QJsonValue& p : c.value("participants").toArray())
            EXPECT_TRUE(p.toObject().contains("isFounder"));
    }
    EXPECT_TRUE(locked && muted && pinned);

    const QJsonObject direct = conversationNamed(QStringLiteral("Lê Văn Minh"));
    EXPECT_EQ(direct.value("type").toInt(), 0);
    EXPECT_EQ(direct.value("participants").toArray().size(), 2);
    EXPECT_GT(direct.value("unreadCount").toInt(), 0);
    EXPECT_EQ(conversationNamed(QStringLiteral("Nhóm Phát triển ứng dụng")).value("type").toInt(),
              1);
}

TEST_F(RestTest, HistoryPagesBackwardsWithoutGapsOrOverlap) {
    const QString id = directLanMinh(lan);
    const QJsonArray all =
        http->get("api/conversations/" + id + "/messages?pageSize=200", lan.accessToken).array();
    ASSERT_GT(all.size(), 50);
    QJsonArray collected;
    QString before;
    for (int guard = 0; guard < 10; ++guard) {
        QString path = "api/conversations/" + id + "/messages?pageSize=20";
        if (!before.isEmpty()) path += "&before=" + QUrl::toPercentEncoding(before);
        const QJsonArray page = http->get(path, lan.accessToken).array();
        for (const QJsonValue& m : page) collected.append(m);
        for (qsizetype i = 1; i < page.size(); ++i)  // newest first within a page
            EXPECT_GT(page[i - 1].toObject().value("sentAt").toString(),
                      page[i].toObject().value("sentAt").toString());
        if (page.size() < 20) break;
        before = page.last().toObject().value("sentAt").toString();
    }
    EXPECT_EQ(collected, all);
}

TEST_F(RestTest, DemoHistoryHoldsEveryKindOfMessage) {
    QSet<int> types;
    bool reply = false, reaction = false, edited = false, deleted = false, album = false,
         caption = false;
    for (const QString& name :
         {QStringLiteral("Lê Văn Minh"), QStringLiteral("Nhóm Phát triển ứng dụng")}) {
        const QString id = conversationNamed(name).value("id").toString();
        for (const QJsonValue& v :
             http->get("api/conversations/" + id + "/messages?pageSize=200", lan.accessToken)
                 .array()) {
            const QJsonObject m = v.toObject();
            types << m.value("type").toInt();
            reply |= m.value("replyToMessageId").isString() &&
                     !m.value("replyToContent").toString().isEmpty();
            reaction |= !m.value("reactions").toArray().isEmpty();
            edited |= m.value("isEdited").toBool();
            deleted |= m.value("isDeleted").toBool();
            album |= m.value("attachments").toArray().size() > 1;
            caption |= m.value("payload").toString().contains(QLatin1String("caption"));
        }
    }
    EXPECT_EQ(types, (QSet<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(reply && reaction && edited && deleted && album && caption);
}

TEST_F(RestTest, BadQueriesAndStrangersAreRefused) {
    const QString id = directLanMinh(lan);
    for (const QString& query : {QStringLiteral("pageSize=0"), QStringLiteral("pageSize=abc"),
                                 QStringLiteral("pageSize=50&before=yesterday")}) {
        const HttpResult r =
            http->get("api/conversations/" + id + "/messages?" + query, lan.accessToken);
        EXPECT_EQ(r.status, 400) << query.toStdString();
        EXPECT_FALSE(r.text().isEmpty());
    }
    const Session duc = http->login("duc.dang");
    for (const QString& path :
         {"api/conversations/" + id + "/messages", "api/conversations/" + id + "/receipts",
          "api/conversations/" + id + "/pinned-messages"}) {
        const HttpResult r = http->get(path, duc.accessToken);
        EXPECT_EQ(r.status, 403) << path.toStdString();
        EXPECT_FALSE(r.text().isEmpty());
    }
    EXPECT_EQ(http->get("api/conversations/nope/messages", lan.accessToken).status, 404);
    EXPECT_EQ(http->send("DELETE", "api/conversations", QByteArray(), lan.accessToken).status, 405);
}

TEST_F(RestTest, MutePinAndHideChangeOnlyTheCallersView) {
    const QString id = directLanMinh(lan);
    const QString base = "api/conversations/" + id;
    EXPECT_EQ(http->post(base + "/mute", {{"muteEndsAt", "2030-01-01T00:00:00Z"}}, lan.accessToken)
                  .status,
              204);
    EXPECT_EQ(http->post(base + "/pin", {{"isPinned", true}}, lan.accessToken).status, 204);
    QJsonObject c = conversationNamed(QStringLiteral("Lê Văn Minh"));
    EXPECT_EQ(c.value("muteEndsAt").toString(), QStringLiteral("2030-01-01T00:00:00.000Z"));
    EXPECT_TRUE(c.value("isPinned").toBool());

    const Session minh = http->login("minh.le");
    for (const QJsonValue& v : http->get("api/conversations", minh.accessToken).array())
        if (v.toObject().value("id").toString() == id) {
            EXPECT_FALSE(v.toObject().value("isPinned").toBool());
        }

    EXPECT_EQ(
        http->post(base + "/mute", {{"muteEndsAt", QJsonValue::Null}}, lan.accessToken).status,
        204);
    EXPECT_TRUE(conversationNamed(QStringLiteral("Lê Văn Minh")).value("muteEndsAt").isNull());
    EXPECT_EQ(http->post(base + "/hide", {}, lan.accessToken).status, 204);
    EXPECT_TRUE(conversationNamed(QStringLiteral("Lê Văn Minh")).isEmpty());

    for (const QJsonObject& bad : {QJsonObject{}, QJsonObject{{"muteEndsAt", "soon"}}})
        EXPECT_EQ(http->post(base + "/mute", bad, lan.accessToken).status, 400);
    EXPECT_EQ(http->post(base + "/pin", {{"isPinned", "yes"}}, lan.accessToken).status, 400);
}

TEST_F(RestTest, MessageDetailsAndReactions) {
    const QString id = directLanMinh(lan);
    const QJsonArray pinned =
        http->get("api/conversations/" + id + "/pinned-messages", lan.accessToken).array();
    ASSERT_EQ(pinned.size(), 1);
    const QJsonObject details =
        http->get("api/messages/" + pinned[0].toObject().value("id").toString() + "/details",
                  lan.accessToken)
            .object();
    EXPECT_TRUE(details.value("pinnedAt").isString());
    EXPECT_EQ(details.value("pinnedByName").toString(), QStringLiteral("Trần Thị Lan"));
    const QJsonArray readBy = details.value("readBy").toArray();
    ASSERT_EQ(readBy.size(), 1);
    EXPECT_EQ(readBy[0].toObject().value("userId").toString(), lan.userId);
    const QJsonArray reactions =
        http->get("api/messages/" + pinned[0].toObject().value("id").toString() + "/reactions",
                  lan.accessToken)
            .array();
    ASSERT_EQ(reactions.size(), 1);
    EXPECT_EQ(reactions[0].toObject().value("displayName").toString(),
              QStringLiteral("Trần Thị Lan"));

    for (const QJsonValue& v :
         http->get("api/conversations/" + id + "/messages?pageSize=200", lan.accessToken).array())
        if (v.toObject().value("isEdited").toBool()) {
            const QJsonObject d =
                http->get("api/messages/" + v.toObject().value("id").toString() + "/details",
                          lan.accessToken)
                    .object();
            EXPECT_EQ(d.value("edits").toArray().size(), 1);
            EXPECT_TRUE(d.value("editedAt").isString());
        }
    EXPECT_EQ(http->get("api/messages/nope/details", lan.accessToken).status, 404);
}

TEST_F(RestTest, ReceiptsListEveryMember) {
    const QJsonArray receipts =
        http->get("api/conversations/" + directLanMinh(lan) + "/receipts", lan.accessToken).array();
    ASSERT_EQ(receipts.size(), 2);
    for (const QJsonValue& v : receipts) {
        EXPECT_TRUE(v.toObject().value("lastDeliveredAt").isString());
        EXPECT_TRUE(v.toObject().contains("lastReadAt"));
    }
}

TEST_F(RestTest, DirectoryIsDepartmentsOfDivisionsOfPeople) {
    const QJsonArray departments = http->get("api/users/contacts", lan.accessToken).array();
    ASSERT_GE(departments.size(), 4);
    int people = 0;
    QString namDoEmail;
    for (const QJsonValue& d : departments)
        for (const QJsonValue& div : d.toObject().value("divisions").toArray())
            for (const QJsonValue& u : div.toObject().value("users").toArray()) {
                ++people;
                if (u.toObject().value("displayName").toString() == QStringLiteral("Đỗ Hoàng Nam"))
                    namDoEmail = u.toObject().value("email").toString();
            }
    EXPECT_GE(people, 28);
    EXPECT_FALSE(namDoEmail.contains(QLatin1Char('@')));  // a placeholder the client must drop
}

TEST_F(RestTest, SettingsOnlineAndSourceGroups) {
    const QJsonObject settings = http->get("api/chat-settings", lan.accessToken).object();
    EXPECT_EQ(settings.value("deleteTimeLimitMinutes").toInt(), 60);
    EXPECT_EQ(settings.value("selectionLimit").toInt(), 20);

    auto hub = connect(lan);
    EXPECT_EQ(http->get("api/users/online", lan.accessToken).array(), QJsonArray{lan.userId});

    EXPECT_GE(http->get("api/source-conversations/types", lan.accessToken).array().size(), 2);
    const HttpResult joined =
        http->post("api/source-conversations/join",
                   {{"sourceType", "HD"}, {"sourceCode", "hd-2026-015"}}, lan.accessToken);
    ASSERT_EQ(joined.status, 200);
    const QString id = joined.object().value("conversationId").toString();
    EXPECT_EQ(conversationNamed(QStringLiteral("Hợp đồng HD-2026-015")).value("id").toString(), id);
    ASSERT_TRUE(hub->waitEvent("AddedToConversation"));
    EXPECT_EQ(hub->events("AddedToConversation")[0][0].toObject().value("id").toString(), id);

    EXPECT_EQ(http->post("api/source-conversations/join",
                         {{"sourceType", "XX"}, {"sourceCode", "1"}}, lan.accessToken)
                  .status,
              400);
    EXPECT_EQ(http->post("api/source-conversations/join",
                         {{"sourceType", "HD"}, {"sourceCode", "HD-0"}}, lan.accessToken)
                  .status,
              404);
}

TEST_F(RestTest, PicturesAndFilesAreServed) {
    const HttpResult avatar = http->get("api/users/" + lan.userId + "/avatar");
    EXPECT_EQ(avatar.status, 200);
    EXPECT_TRUE(avatar.body.startsWith("\x89PNG"));

    const QString group =
        conversationNamed(QStringLiteral("Nhóm Phát triển ứng dụng")).value("id").toString();
    int checked = 0;
    for (const QJsonValue& v :
         http->get("api/conversations/" + group + "/messages?pageSize=200", lan.accessToken)
             .array())
        for (const QJsonValue& a : v.toObject().value("attachments").toArray()) {
            const QJsonObject attachment = a.toObject();
            const HttpResult file = http->get(attachment.value("url").toString());
            EXPECT_EQ(file.status, 200);
            EXPECT_EQ(file.body.size(), attachment.value("sizeBytes").toInteger());
            if (attachment.value("contentType").toString().startsWith(QLatin1String("image/"))) {
                const HttpResult thumb = http->get(
                    "api/attachments/" + attachment.value("id").toString() + "/thumbnail");
                EXPECT_TRUE(thumb.body.startsWith("\x89PNG"));
            }
            ++checked;
        }
    EXPECT_GE(checked, 4);
}

}  // namespace
}  // namespace devserver::test
