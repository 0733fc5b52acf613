#include "viewmodels/spoken_text.h"

#include <gtest/gtest.h>

#include "models/message_dto.h"

namespace {

const QDateTime kNow(QDate(2024, 5, 20), QTime(15, 0));

MessageDto text(const QString& content) {
    MessageDto m;
    m.id = QStringLiteral("m1");
    m.senderId = QStringLiteral("u2");
    m.senderName = QStringLiteral("Lê Minh");
    m.content = content;
    m.sentAt = QDateTime(QDate(2024, 5, 20), QTime(9, 5));
    return m;
}

struct MessageCase {
    const char* what;
    std::function<MessageDto()> make;
    bool own;
    QString spoken;
};

TEST(SpokenTextTest, AMessageRowReadsSenderTimeContentAndState) {
    const std::vector<MessageCase> cases{
        {"text", [] { return text(QStringLiteral("Chào chị")); }, false,
         QStringLiteral("Lê Minh, 09:05, Chào chị")},
        {"own and edited",
         [] {
             MessageDto m = text(QStringLiteral("Đã sửa lại"));
             m.isEdited = true;
             return m;
         },
         true, QStringLiteral("Bạn, 09:05, Đã sửa lại, đã sửa")},
        {"sending wins over edited",
         [] {
             MessageDto m = text(QStringLiteral("Đang đi"));
             m.isEdited = true;
             m.sendStatus = MessageSendStatus::Sending;
             return m;
         },
         true, QStringLiteral("Bạn, 09:05, Đang đi, đang gửi")},
        {"failed",
         [] {
             MessageDto m = text(QStringLiteral("Không đi"));
             m.sendStatus = MessageSendStatus::Failed;
             return m;
         },
         true, QStringLiteral("Bạn, 09:05, Không đi, gửi lỗi")},
        {"deleted keeps no edit mark",
         [] {
             MessageDto m = text(QStringLiteral("bí mật")).asDeleted();
             m.isEdited = true;
             return m;
         },
         false, QStringLiteral("Lê Minh, 09:05, Tin nhắn đã bị xoá")},
        {"picture with caption",
         [] {
             MessageDto m = text(QString());
             m.type = MessageType::Image;
             m.imageUrl = QStringLiteral("/files/a.png");
             m.attachments = {AttachmentDto{}};
             m.caption = QStringLiteral("Ảnh họp");
             return m;
         },
         false, QStringLiteral("Lê Minh, 09:05, Hình ảnh: Ảnh họp")},
        {"file",
         [] {
             MessageDto m = text(QStringLiteral("baocao.pdf"));
             m.type = MessageType::File;
             AttachmentDto a;
             a.fileName = QStringLiteral("Báo cáo quý.pdf");
             m.attachments = {a};
             return m;
         },
         false, QStringLiteral("Lê Minh, 09:05, File Báo cáo quý.pdf")},
        {"poll yesterday",
         [] {
             MessageDto m = text(QString());
             m.type = MessageType::Poll;
             m.poll = PollDto{};
             m.poll->question = QStringLiteral("Ăn trưa ở đâu?");
             m.sentAt = QDateTime(QDate(2024, 5, 19), QTime(23, 59));
             return m;
         },
         false, QStringLiteral("Lê Minh, Hôm qua 23:59, Bình chọn: Ăn trưa ở đâu?")},
        {"system names its sender once",
         [] {
             MessageDto m = text(QStringLiteral("đã thêm Trần Lan vào nhóm"));
             m.type = MessageType::System;
             m.sentAt = QDateTime(QDate(2024, 1, 2), QTime(8, 0));
             return m;
         },
         false, QStringLiteral("02/01/2024 08:00, Lê Minh đã thêm Trần Lan vào nhóm")},
    };
    for (const MessageCase& c : cases)
        EXPECT_EQ(spoken_text::message(c.make(), c.own, kNow), c.spoken) << c.what;
}

TEST(SpokenTextTest, AConversationRowReadsNameUnreadLastMessageAndTime) {
    const QDateTime at(QDate(2024, 5, 20), QTime(14, 30));
    EXPECT_EQ(spoken_text::conversation(QStringLiteral("Phòng Kế toán"), 3,
                                        QStringLiteral("Hạn nộp thứ sáu"), QString(), at, kNow),
              QStringLiteral("Phòng Kế toán, 3 tin nhắn chưa đọc, Hạn nộp thứ sáu, 14:30"));
    // Read, with a draft, and without a last message.
    EXPECT_EQ(spoken_text::conversation(QStringLiteral("Lê Minh"), 0, QStringLiteral("Ừ"),
                                        QStringLiteral("gửi sau"), at, kNow),
              QStringLiteral("Lê Minh, Nháp: gửi sau, 14:30"));
    EXPECT_EQ(spoken_text::conversation(QStringLiteral("Nhóm mới"), 0, QString(), QString(),
                                        QDateTime(), kNow),
              QStringLiteral("Nhóm mới"));
}

}  // namespace
