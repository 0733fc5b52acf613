#include "models/storage_item.h"

#include <gtest/gtest.h>

#include "model_test_support.h"
#include "models/library_item.h"

using json_utils::ReadIssues;
using korvi::test::obj;

namespace {

const StorageOwner kMe{QStringLiteral("me"), QStringLiteral("Tôi"), QStringLiteral("/me.png")};

struct PseudoMessageCase {
    const char* name;
    const char* json;
    MessageType type;
    const char* content;
    std::optional<QString> caption;
    std::optional<QString> imageUrl;
    int attachments;
};

TEST(StorageItemDto, BecomesAPseudoMessage) {
    const PseudoMessageCase cases[] = {
        {"note and two pictures",
         R"({"content": "Kỷ niệm", "files": [{"id": "f1", "url": "1.jpg", "contentType": "image/jpeg"},
                                              {"id": "f2", "url": "2.jpg", "contentType": "image/jpeg"}]})",
         MessageType::File, "Kỷ niệm", QStringLiteral("Kỷ niệm"), QStringLiteral("1.jpg"), 2},
        {"one pdf, no note",
         R"({"files": [{"id": "f", "fileName": "hợp đồng.pdf", "url": "h.pdf", "contentType": "application/pdf"}]})",
         MessageType::File, "hợp đồng.pdf", std::nullopt, std::nullopt, 1},
        {"empty note counts as none",
         R"({"content": "", "files": [{"fileName": "a.zip", "url": "a"}]})", MessageType::File,
         "a.zip", std::nullopt, std::nullopt, 1},
        {"note only", R"({"content": "Ghi chú"})", MessageType::Text, "Ghi chú", std::nullopt,
         std::nullopt, 0},
        {"nothing", R"({})", MessageType::Text, "", std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const MessageDto m = StorageItemDto::fromJson(obj(c.json)).toMessage(kMe);
        EXPECT_EQ(m.type, c.type) << c.name;
        EXPECT_EQ(m.content, QString::fromUtf8(c.content)) << c.name;
        EXPECT_EQ(m.caption, c.caption) << c.name;
        EXPECT_EQ(m.imageUrl, c.imageUrl) << c.name;
        EXPECT_EQ(m.attachments.size(), c.attachments) << c.name;
        EXPECT_EQ(m.isAlbum(), c.attachments >= 2) << c.name;
        EXPECT_TRUE(m.conversationId.isEmpty()) << c.name;
        EXPECT_EQ(m.senderName, kMe.displayName) << c.name;
    }
}

TEST(StorageItemDto, PseudoMessageCarriesTimesAndThumbnails) {
    const StorageItemDto item = StorageItemDto::fromJson(obj(R"({"id": "s1",
        "createdAt": "2024-04-04T04:04:04Z", "editedAt": "2024-04-05T00:00:00Z",
        "files": [{"id": "f", "url": "v.m4a", "durationMs": "3200", "waveform": "AAE=", "thumbnailUrl": "t.jpg"}]})"));
    const MessageDto m = item.toMessage(kMe);
    EXPECT_EQ(m.id, QStringLiteral("s1"));
    EXPECT_EQ(m.sentAt, item.createdAt);
    EXPECT_TRUE(m.isEdited);
    EXPECT_FALSE(m.isDeleted);
    EXPECT_FALSE(m.replyToMessageId || m.clientId || m.poll || m.sendStatus);
    const AttachmentDto a = m.attachments.at(0);
    EXPECT_EQ(a.durationMs, 3200);
    EXPECT_EQ(a.waveform, QStringLiteral("AAE="));
    EXPECT_EQ(a.thumbnailUrl, QStringLiteral("t.jpg"));
    EXPECT_EQ(thumbnailUrlOf(a, QStringLiteral("https://s/")), QStringLiteral("t.jpg"));
}

TEST(StorageItemDto, ReadsTagsAndOptionalFieldsLeniently) {
    const QDateTime before = QDateTime::currentDateTime();
    const StorageItemDto item = StorageItemDto::fromJson(obj(
        R"({"tags": ["việc", null, 3], "sourceMessageId": 12, "isDeleted": 1, "createdAt": "bad"})"));
    EXPECT_EQ(item.tags, (QStringList{"việc", "", "3"}));
    EXPECT_EQ(item.sourceMessageId, QStringLiteral("12"));
    EXPECT_FALSE(item.sourceConversationId);
    EXPECT_FALSE(item.isDeleted);
    EXPECT_GE(item.createdAt, before);
    EXPECT_FALSE(item.content);
}

TEST(StorageItemDto, ValuesThatMustBeTextsOrListsAreNoted) {
    const char* faulty[] = {
        R"({"id": "s", "content": 5})",       R"({"id": "s", "content": {"text": "x"}})",
        R"({"id": "s", "tags": "a,b"})",      R"({"id": "s", "files": [{"thumbnailUrl": []}]})",
        R"({"id": "s", "files": ["a.png"]})",
    };
    for (const char* json : faulty) {
        ReadIssues issues;
        const StorageItemDto item = StorageItemDto::fromJson(obj(json), &issues);
        EXPECT_EQ(item.id, QStringLiteral("s")) << json;
        EXPECT_FALSE(issues.isEmpty()) << json;
    }
    ReadIssues none;
    StorageItemDto::fromJson(obj(R"({"content": null, "files": null, "tags": null})"), &none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(StorageSmallRecords, DefaultsForMissingOrUnreadableValues) {
    const StorageUsageDto empty = StorageUsageDto::fromJson(obj(R"({})"));
    EXPECT_EQ(std::tuple(empty.usedBytes, empty.quotaBytes, empty.trashDays), std::tuple(0, 0, 30));
    const StorageUsageDto text = StorageUsageDto::fromJson(
        obj(R"({"usedBytes": "5368709120", "quotaBytes": 1e30, "trashDays": "a week"})"));
    EXPECT_EQ(std::tuple(text.usedBytes, text.quotaBytes, text.trashDays),
              std::tuple(5368709120LL, 0LL, 30));

    const StorageTagDto tag = StorageTagDto::fromJson(obj(R"({"name": "việc", "count": "x"})"));
    EXPECT_EQ(tag.count, 0);
    EXPECT_EQ(SourceTypeDto::fromJson(obj(R"({"code": 7, "name": "Dự án"})")).code,
              QStringLiteral("7"));
}

TEST(StorageUploadDto, SendsTheReferenceWithoutSizeAndCarriesVoice) {
    const StorageUploadDto upload = StorageUploadDto::fromJson(obj(
        R"({"fileKey": "k", "fileName": "a.m4a", "contentType": "audio/mp4", "sizeBytes": "99", "durationMs": 5})"));
    EXPECT_EQ(upload.sizeBytes, 99);
    EXPECT_FALSE(upload.durationMs);  // not read from the answer
    EXPECT_EQ(upload.toJson(),
              obj(R"({"fileKey": "k", "fileName": "a.m4a", "contentType": "audio/mp4",
                                      "durationMs": null, "waveform": null})"));
    const StorageUploadDto voice =
        upload.withVoice(std::chrono::microseconds(2'500'999), QStringLiteral("w"));
    EXPECT_EQ(voice.toJson().value(QLatin1String("durationMs")).toInteger(), 2500);
    EXPECT_EQ(voice.toJson().value(QLatin1String("waveform")).toString(), QStringLiteral("w"));
}

TEST(LibraryItem, KeysIdentifyLinksAndAttachments) {
    const QJsonObject response = obj(R"({"items": [
        {"id": "m1", "url": "https://a.vn", "attachment": {"id": "a"}},
        {"id": "m1", "url": "https://b.vn"},
        {"id": "m2", "attachment": {"id": "att-2"}},
        {"id": "m3"}]})");
    const QList<LibraryItem> items = LibraryItem::listFromJson(response);
    QStringList keys;
    for (const LibraryItem& item : items) keys.append(item.key());
    EXPECT_EQ(keys, (QStringList{"m1|https://a.vn", "m1|https://b.vn", "att-2", "m3"}));

    ReadIssues issues;
    const LibraryItem bad = LibraryItem::fromJson(obj(R"({"id": "m", "url": 5})"), &issues);
    EXPECT_FALSE(bad.url);
    EXPECT_FALSE(issues.isEmpty());
}

TEST(ThumbnailUrl, BuiltUnderTheServerWhenTheAttachmentHasNone) {
    const std::pair<const char*, const char*> cases[] = {
        {"a1", "https://s:1/api/attachments/a1/thumbnail"},
        {"x/../../admin?y", "https://s:1/api/attachments/x%2F..%2F..%2Fadmin%3Fy/thumbnail"},
        {"..", ""},
        {"", ""},
    };
    for (const auto& [id, url] : cases) {
        AttachmentDto a;
        a.id = QString::fromLatin1(id);
        EXPECT_EQ(thumbnailUrlOf(a, QStringLiteral("https://s:1")), QString::fromLatin1(url)) << id;
    }
}

TEST(LibraryKind, TravelsAsItsName) {
    for (LibraryKind kind : {LibraryKind::Media, LibraryKind::File, LibraryKind::Link}) {
        EXPECT_EQ(libraryKindFromName(libraryKindName(kind)), kind);
    }
    EXPECT_EQ(libraryKindName(LibraryKind::Link), QStringLiteral("link"));
    EXPECT_FALSE(libraryKindFromName(QStringLiteral("Media")));
}

}  // namespace
