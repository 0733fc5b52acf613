#include "viewmodels/message_notification.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

AttachmentDto file(const char* name, bool image = false, bool voice = false) {
    AttachmentDto a;
    a.fileName = QString::fromUtf8(name);
    a.url = QStringLiteral("/files/") + a.fileName;
    if (image) a.contentType = QStringLiteral("image/jpeg");
    if (voice) a.durationMs = 4200;
    return a;
}

// Builds the message the way the server's JSON would arrive, so derived fields are right.
MessageDto message(QList<AttachmentDto> attachments, const char* content = "",
                   const char* sender = "u2", MessageType type = MessageType::Text) {
    MessageDto m;
    m.id = QStringLiteral("m1");
    m.conversationId = QStringLiteral("c1");
    m.senderId = QString::fromLatin1(sender);
    m.senderName = QStringLiteral("Minh Lê");
    m.content = QString::fromUtf8(content);
    m.type = type;
    m.attachments = attachments;
    QJsonObject json = m.toJson();
    return MessageDto::fromJson(json);
}

ConversationDto group(bool muted) {
    ConversationDto c;
    c.id = QStringLiteral("c1");
    c.name = QStringLiteral("Phòng Kế toán");
    c.type = ConversationType::Group;
    if (muted) c.muteEndsAt = QDateTime::currentDateTime().addDays(1);
    return c;
}

TEST(MessageNotification, BodyFollowsWhatWasSent) {
    struct Case {
        const char* name;
        MessageDto message;
        QString body;
    };
    const Case cases[] = {
        {"text", message({}, "Chiều nay họp nhé"), QStringLiteral("Chiều nay họp nhé")},
        {"voice note keeps its text", message({file("voice.m4a", false, true)}),
         QStringLiteral("")},
        {"album", message({file("a.jpg", true), file("b.jpg", true), file("c.mp4")}),
         QStringLiteral("Đã gửi 3 ảnh/video")},
        {"file", message({file("bao-cao.pdf")}), QStringLiteral("Đã gửi file bao-cao.pdf")},
        {"picture", message({file("anh.jpg", true)}), QStringLiteral("Đã gửi một ảnh")},
    };
    for (const Case& c : cases) {
        const auto n = messageNotification(c.message, QStringLiteral("me"), true, std::nullopt);
        ASSERT_TRUE(n.has_value()) << c.name;
        EXPECT_EQ(n->body, c.body) << c.name;
        EXPECT_EQ(n->title, QStringLiteral("Minh Lê")) << c.name;
    }
}

TEST(MessageNotification, NothingForOwnSystemSwitchedOffOrMuted) {
    EXPECT_FALSE(messageNotification(message({}, "x", "me"), "me", true, std::nullopt));
    EXPECT_FALSE(
        messageNotification(message({}, "x", "u2", MessageType::System), "me", true, std::nullopt));
    EXPECT_FALSE(messageNotification(message({}, "x"), "me", false, std::nullopt));
    EXPECT_FALSE(messageNotification(message({}, "x"), "me", true, group(true)));

    const auto unmuted = messageNotification(message({}, "x"), "me", true, group(false));
    ASSERT_TRUE(unmuted.has_value());
    EXPECT_EQ(unmuted->title, QStringLiteral("Phòng Kế toán: Minh Lê"));
}

// Only a group puts its name before the sender's; a direct conversation mutes the same way.
TEST(MessageNotification, DirectConversationsAreTitledBySenderAndMuteToo) {
    ConversationDto direct = group(false);
    direct.type = ConversationType::Direct;
    direct.name = QStringLiteral("Hội thoại riêng");
    const auto shown = messageNotification(message({}, "x"), "me", true, direct);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->title, QStringLiteral("Minh Lê"));
    direct.muteEndsAt = QDateTime::currentDateTime().addDays(1);
    EXPECT_FALSE(messageNotification(message({}, "x"), "me", true, direct));
}

}  // namespace
