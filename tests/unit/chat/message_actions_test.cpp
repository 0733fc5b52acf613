// The pure parts of the message actions: the forward picker's preview and which messages
// personal storage takes, and with what question.
#include <gtest/gtest.h>

#include "models/storage_item.h"
#include "viewmodels/message_storage.h"
#include "viewmodels/picker_preview.h"

namespace {

AttachmentDto file(const QString& name, const QString& type, qint64 size = 0,
                   std::optional<qint64> durationMs = std::nullopt) {
    AttachmentDto a;
    a.id = "a-" + name;
    a.fileName = name;
    a.contentType = type;
    a.sizeBytes = size;
    a.durationMs = durationMs;
    return a;
}

MessageDto message(MessageType type, const QString& content, QList<AttachmentDto> files = {},
                   std::optional<QString> caption = std::nullopt) {
    MessageDto m;
    m.id = "m-" + content;
    m.conversationId = "c-1";
    m.type = type;
    m.content = content;
    m.attachments = files;
    m.caption = caption;
    if (!files.isEmpty() && files.first().isImage()) m.imageUrl = files.first().url;
    return m;
}

const AttachmentDto kPhoto = file("anh.jpg", "image/jpeg", 2048);
const AttachmentDto kClip = file("clip.mp4", "video/mp4", 4096, 12000);
const AttachmentDto kPdf = file("bao-cao.pdf", "application/pdf", 1572864);
const AttachmentDto kVoice = file("ghi-am.m4a", "audio/mp4", 900, 3000);

TEST(PickerPreview, ShowsWhatIsForwardedAsThePickerDescribesIt) {
    using T = PickerPreview::Thumbnail;
    struct Case {
        const char* name;
        PickerPreview preview;
        T thumbnail;
        QString title;
        QString subtitle;
        int extra;
    };
    const MessageDto photo = message(MessageType::Image, "Hình ảnh", {kPhoto});
    const MessageDto captioned = message(MessageType::Image, "Hình ảnh", {kPhoto}, "Sơ đồ");
    const MessageDto album = message(MessageType::Image, "2 tệp", {kPhoto, kPhoto});
    const MessageDto pdf = message(MessageType::File, "bao-cao.pdf", {kPdf});
    const MessageDto voice = message(MessageType::File, "Tin nhắn thoại", {kVoice});
    const MessageDto text = message(MessageType::Text, "Chào cả nhà");
    const MessageDto video =
        message(MessageType::File, "clip.mp4", {file("clip.mp4", "video/mp4")});
    const QList<Case> cases{
        {"a picture", PickerPreview::ofMessages({photo}), T::Media, "Hình ảnh", "", 0},
        {"a picture's caption", PickerPreview::ofMessages({captioned}), T::Media, "Sơ đồ", "", 0},
        {"a video", PickerPreview::ofMessages({video}), T::Media, "Video", "", 0},
        {"a file with its size", PickerPreview::ofMessages({pdf}), T::File, "bao-cao.pdf", "1.5 MB",
         0},
        {"a voice note stands as text", PickerPreview::ofMessages({voice}), T::None,
         "Tin nhắn thoại", "", 0},
        {"a text", PickerPreview::ofMessages({text}), T::None, "Chào cả nhà", "", 0},
        {"an album", PickerPreview::ofMessages({album}), T::Media, "2 ảnh/video", "", 1},
        {"library pictures", PickerPreview::ofMessages({photo, photo, photo}), T::Media,
         "3 ảnh/video", "", 2},
        {"library files", PickerPreview::ofMessages({pdf, pdf}), T::File, "2 file", "", 1},
        {"one selected", PickerPreview::ofSelection({text}), T::None, "Chào cả nhà", "", 0},
        {"a selection shows its first picture and first text",
         PickerPreview::ofSelection({voice, pdf, photo}), T::Media, "3 tin nhắn", "Tin nhắn thoại",
         0},
        {"a selection without pictures", PickerPreview::ofSelection({text, pdf}), T::Conversation,
         "2 tin nhắn", "Chào cả nhà", 0},
        {"one link", PickerPreview::ofLinks({"https://korvi.vn"}), T::Link, "https://korvi.vn", "",
         0},
        {"links", PickerPreview::ofLinks({"https://a.vn", "https://b.vn"}), T::Link, "2 link", "",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.preview.thumbnail, c.thumbnail);
        EXPECT_EQ(c.preview.title, c.title);
        EXPECT_EQ(c.preview.subtitle, c.subtitle);
        EXPECT_EQ(c.preview.extraCount, c.extra);
    }
    // The selection's thumbnail is the picture message, not the first one.
    EXPECT_EQ(PickerPreview::ofSelection({voice, pdf, photo}).thumbnailMessage.id, photo.id);
}

TEST(MessageStorage, TakesSentMessagesWithAFileOrATextAndAsksForPicturesAndVideos) {
    MessageDto pending = message(MessageType::Text, "Đang gửi");
    pending.sendStatus = MessageSendStatus::Sending;
    MessageDto deleted = message(MessageType::Text, "Đã xoá");
    deleted.isDeleted = true;
    MessageDto stored = message(MessageType::Text, "Trong kho");
    stored.conversationId.clear();
    MessageDto location = message(MessageType::Location, "Vị trí");
    location.location = LocationDto{};
    struct Case {
        const char* name;
        MessageDto m;
        bool saves;
        bool asks;
    };
    const QList<Case> cases{
        {"text", message(MessageType::Text, "Chào"), true, false},
        {"empty text", message(MessageType::Text, ""), false, false},
        {"picture", message(MessageType::Image, "Hình ảnh", {kPhoto}), true, true},
        {"file", message(MessageType::File, "bao-cao.pdf", {kPdf}), true, false},
        {"voice note", message(MessageType::File, "Tin nhắn thoại", {kVoice}), true, false},
        {"video with a duration is not asked about", message(MessageType::File, "clip", {kClip}),
         true, false},
        {"location", location, false, false},
        {"poll", message(MessageType::Poll, "Bình chọn"), false, false},
        {"system", message(MessageType::System, "đã tạo nhóm"), false, false},
        {"sending", pending, false, false},
        {"deleted", deleted, false, false},
        {"storage item", stored, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(message_storage::canSaveToStorage(c.m), c.saves);
        EXPECT_EQ(message_storage::confirmsStorageSave(c.m), c.asks);
    }
    // One attachment of an album: only that one counts.
    const MessageDto mixed = message(MessageType::File, "2 tệp", {kPdf, kPhoto});
    EXPECT_FALSE(message_storage::confirmsStorageSave(mixed, kPdf.id));
    EXPECT_TRUE(message_storage::confirmsStorageSave(mixed, kPhoto.id));
    EXPECT_TRUE(message_storage::confirmsStorageSave(mixed));
}

TEST(MessageStorage, APartWayFailureSaysHowManyWereSavedFirst) {
    message_storage::StorageSaveResult r{2, 3, QStringLiteral("Không tìm thấy tin nhắn")};
    EXPECT_EQ(r.errorText(), QStringLiteral("Đã lưu 2/3 tin nhắn - Không tìm thấy tin nhắn"));
    r.saved = 0;
    EXPECT_EQ(r.errorText(), QStringLiteral("Không tìm thấy tin nhắn"));
    EXPECT_EQ(r.savedManyText(), QStringLiteral("Đã lưu 3 tin nhắn vào kho cá nhân"));

    StorageItemDto item;
    item.sourceMessageId = QStringLiteral("m-9");
    item.sourceConversationId = QStringLiteral("c-2");
    item.createdAt = QDateTime::fromString(QStringLiteral("2025-03-14T09:05:00Z"), Qt::ISODate);
    item.content = QStringLiteral("ghi chú");
    const MessageDto jump = message_storage::sourceMessageOf(item);
    EXPECT_EQ(jump.id, QStringLiteral("m-9"));
    EXPECT_EQ(jump.conversationId, QStringLiteral("c-2"));
    EXPECT_EQ(jump.sentAt, item.createdAt);
    EXPECT_TRUE(jump.content.isEmpty());
    EXPECT_TRUE(jump.attachments.isEmpty());
}

}  // namespace
