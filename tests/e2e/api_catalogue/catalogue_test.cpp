// Conversation, message, user, settings and source-group operations against the demo company.
#include <QImage>
#include <QTemporaryDir>
#include <QTimeZone>

#include "route_spy.h"

using korvi::test::await;

namespace {

std::optional<ConversationDto> named(const QList<ConversationDto>& list, const QString& name) {
    for (const ConversationDto& c : list)
        if (c.name == name) return c;
    return std::nullopt;
}

}  // namespace

class CatalogueTest : public CatalogueFixture {
public:
    QList<ConversationDto> conversations() { return await(api->getConversations()); }

    QString conversationId(const QString& name) {
        const std::optional<ConversationDto> c = named(conversations(), name);
        return c ? c->id : QString();
    }

    QString directWithMinh() { return conversationId(QStringLiteral("Lê Văn Minh")); }

    QString picture(QTemporaryDir& dir, const QString& name) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.filePath(name);
        image.save(path, "PNG");
        return path;
    }
};

TEST_F(CatalogueTest, ConversationHistoryIsPagedFromTheNewestBackwards) {
    const QString id = directWithMinh();
    ASSERT_FALSE(id.isEmpty());

    const QList<MessageDto> newest = await(api->getMessages(id));
    ASSERT_FALSE(newest.isEmpty());
    for (const MessageDto& m : newest) EXPECT_EQ(m.conversationId, id);
    QDateTime oldest = newest.first().sentAt;
    for (const MessageDto& m : newest) oldest = std::min(oldest, m.sentAt);

    const QList<MessageDto> older = await(api->getMessages(id, oldest));
    for (const MessageDto& m : older) EXPECT_LT(m.sentAt, oldest) << m.id.toStdString();

    const QList<MessageDto> pinned = await(api->getPinnedMessages(id));
    ASSERT_FALSE(pinned.isEmpty());
    const MessageDetailsDto details = await(api->getMessageDetails(pinned.first().id));
    EXPECT_TRUE(details.pinnedAt.has_value());

    // The demo history of this pair carries reactions.
    QList<MessageDto> all = older + newest;
    const auto reacted = std::find_if(all.begin(), all.end(),
                                      [](const MessageDto& m) { return !m.reactions.isEmpty(); });
    ASSERT_NE(reacted, all.end());
    EXPECT_FALSE(await(api->getReactions(reacted->id)).isEmpty());
}

TEST_F(CatalogueTest, HistoryQueryCarriesPageSizeAndBeforeInUtc) {
    auto messages = spy("GET", QStringLiteral("api/conversations/c-1/messages"), "[]");
    await(api->getMessages(QStringLiteral("c-1")));
    EXPECT_EQ(messages->last().query.toString(), QStringLiteral("pageSize=50"));

    // 10:04:05 at UTC+7 is 03:04:05 UTC.
    const QDateTime before(QDate(2026, 3, 1), QTime(10, 4, 5), QTimeZone(7 * 3600));
    await(api->getMessages(QStringLiteral("c-1"), before));
    EXPECT_EQ(messages->query("pageSize"), QStringLiteral("50"));
    EXPECT_EQ(messages->query("before"), QStringLiteral("2026-03-01T03:04:05.000Z"));
}

TEST_F(CatalogueTest, ReceiptsKeepTheLastEntryPerUser) {
    const QString id = directWithMinh();
    const ReceiptMap demo = await(api->getReceipts(id));
    EXPECT_TRUE(demo.contains(server->userIdOf(QStringLiteral("lan.tran"))));
    EXPECT_TRUE(demo.contains(server->userIdOf(QStringLiteral("minh.le"))));

    const QByteArray answer = R"([
        {"userId": 7, "lastDeliveredAt": "2026-01-01T00:00:00Z", "lastReadAt": "2026-01-01T00:00:00Z"},
        {"userId": "7", "lastDeliveredAt": "2026-01-02T00:00:00Z", "lastReadAt": ""},
        {"userId": "u-9", "lastDeliveredAt": "not a time"}])";
    spy("GET", QStringLiteral("api/conversations/c-1/receipts"), answer);
    const ReceiptMap receipts = await(api->getReceipts(QStringLiteral("c-1")));
    ASSERT_EQ(receipts.size(), 2);
    EXPECT_EQ(receipts.value(QStringLiteral("7")).deliveredAt,
              QDateTime(QDate(2026, 1, 2), QTime(0, 0), Qt::UTC).toLocalTime());
    EXPECT_FALSE(receipts.value(QStringLiteral("7")).readAt.has_value());
    EXPECT_EQ(receipts.value(QStringLiteral("u-9")), ReceiptTimes{});
}

TEST_F(CatalogueTest, PersonalConversationSettingsReachTheServer) {
    const QString group = conversationId(QStringLiteral("Nhóm Phát triển ứng dụng"));
    const QString announcements = conversationId(QStringLiteral("Thông báo công ty"));
    ASSERT_TRUE(named(conversations(), QStringLiteral("Thông báo công ty"))->muteEndsAt);

    // No end time is sent as null, which unmutes.
    await(api->muteConversation(announcements, std::nullopt));
    EXPECT_FALSE(named(conversations(), QStringLiteral("Thông báo công ty"))->muteEndsAt);
    const QDateTime until = QDateTime::currentDateTime().addDays(1);
    await(api->muteConversation(announcements, until));
    const auto muted = named(conversations(), QStringLiteral("Thông báo công ty"))->muteEndsAt;
    ASSERT_TRUE(muted);
    EXPECT_LE(std::abs(muted->msecsTo(until)), 1);

    await(api->pinConversation(group, false));
    EXPECT_FALSE(named(conversations(), QStringLiteral("Nhóm Phát triển ứng dụng"))->isPinned);
    await(api->pinConversation(group, true));
    EXPECT_TRUE(named(conversations(), QStringLiteral("Nhóm Phát triển ứng dụng"))->isPinned);

    await(api->hideConversation(announcements));
    EXPECT_FALSE(named(conversations(), QStringLiteral("Thông báo công ty")));
}

TEST_F(CatalogueTest, PinAndUnpinReportTheirOwnFailure) {
    const QString group = conversationId(QStringLiteral("Nhóm Phát triển ứng dụng"));
    force(QStringLiteral("api/conversations/{id}/pin"), 500);
    EXPECT_EQ(failure(api->pinConversation(group, true)),
              QString::fromUtf8("Lỗi ghim hội thoại (mã 500)"));
    EXPECT_EQ(failure(api->pinConversation(group, false)),
              QString::fromUtf8("Lỗi bỏ ghim hội thoại (mã 500)"));
}

TEST_F(CatalogueTest, DirectorySettingsAndSourceGroups) {
    const QList<DepartmentGroup> contacts = await(api->getContacts());
    QStringList departments;
    for (const DepartmentGroup& d : contacts) departments << d.department;
    EXPECT_TRUE(departments.contains(QString::fromUtf8("Phòng Kỹ thuật")));

    const ChatSettingsDto settings = await(api->getChatSettings());
    EXPECT_EQ(settings.deleteTimeLimitMinutes, 60);
    EXPECT_EQ(settings.selectionLimit, 20);

    QStringList codes;
    for (const SourceTypeDto& t : await(api->getSourceTypes())) codes << t.code;
    EXPECT_EQ(codes, (QStringList{"DA", "HD", "KH"}));

    const QString joined =
        await(api->joinSourceConversation(QStringLiteral("HD"), QStringLiteral("HD-2026-015")));
    ASSERT_FALSE(joined.isEmpty());
    EXPECT_EQ(conversationId(QStringLiteral("Hợp đồng HD-2026-015")), joined);
}

TEST_F(CatalogueTest, LenientAnswersOfSingleRecordsAndIdLists) {
    // An empty answer is the empty object: both settings keep their defaults.
    force(QStringLiteral("api/chat-settings"), 200, {}, {}, 1);
    EXPECT_EQ(await(api->getChatSettings()), ChatSettingsDto{});

    force(QStringLiteral("api/users/online"), 200, R"([42, "u-2"])", "application/json", 1);
    EXPECT_EQ(await(api->getOnlineUserIds()), (QSet<QString>{"42", "u-2"}));

    // A list answer whose element is no object is a decoding error, not a server failure.
    force(QStringLiteral("api/conversations"), 200, R"([1])", "application/json", 1);
    EXPECT_THROW(await(api->getConversations()), std::runtime_error);
}

TEST_F(CatalogueTest, AvatarsAreSentAsPictureForms) {
    QTemporaryDir dir;
    const QString photo = picture(dir, QString::fromUtf8("ảnh đại diện.png"));
    const std::optional<QString> url = await(api->uploadAvatar(photo));
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(url->contains(server->userIdOf(QStringLiteral("lan.tran"))));
    await(api->removeAvatar());

    const QString group = conversationId(QStringLiteral("Nhóm Phát triển ứng dụng"));
    await(api->uploadGroupAvatar(group, photo));
    EXPECT_FALSE(
        named(conversations(), QStringLiteral("Nhóm Phát triển ứng dụng"))->avatarUrl.isEmpty());
    await(api->removeGroupAvatar(group));

    // The server's own plain-text refusal is shown as it is.
    const QString announcements = conversationId(QStringLiteral("Thông báo công ty"));
    EXPECT_EQ(failure(api->uploadGroupAvatar(announcements, photo)),
              QString::fromUtf8("Chỉ quản trị viên mới đổi được ảnh nhóm"));
    // A file that cannot be read never reaches the server.
    server->resetRequestCounts();
    EXPECT_EQ(failure(api->uploadAvatar(dir.filePath(QStringLiteral("missing.png")))),
              QString::fromUtf8("Lỗi cập nhật ảnh đại diện"));
    EXPECT_EQ(server->requestCount(QStringLiteral("POST api/users/avatar")), 0);
}

TEST_F(CatalogueTest, IdentifiersCannotChangeThePath) {
    server->resetRequestCounts();
    // Inserted as it is, this id would lead to the user's own avatar removal.
    EXPECT_FALSE(
        failure(api->hideConversation(QStringLiteral("../users/avatar/remove?"))).isEmpty());
    EXPECT_EQ(server->requestCount(QStringLiteral("POST api/users/avatar/remove")), 0);

    for (const char* id : {"", ".", ".."}) {
        EXPECT_EQ(failure(api->removeGroupAvatar(QString::fromLatin1(id))),
                  QString::fromUtf8("Lỗi xoá ảnh nhóm"))
            << id;
    }
    EXPECT_EQ(server->requestCount(QStringLiteral("POST api/conversations/avatar/remove")), 0);

    auto odd = spy("GET", QString::fromUtf8("api/messages/a?b#c đ/reactions"), "[]");
    await(api->getReactions(QString::fromUtf8("a?b#c đ")));
    EXPECT_EQ(odd->requests.size(), 1);
}
