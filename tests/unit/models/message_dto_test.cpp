#include "models/message_dto.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTimeZone>

#include "model_test_support.h"
#include "models/message_requests.h"

using json_utils::ReadIssues;
using korvi::test::obj;
using korvi::test::viaText;

namespace {

MessageDto read(const char* json, ReadIssues* issues = nullptr) {
    return MessageDto::fromJson(obj(json), issues);
}

struct ShapeCase {
    const char* name;
    const char* json;
    int attachments;
    std::optional<QString> imageUrl;
    std::optional<QString> caption;
};

TEST(MessageDto, AttachmentsImageUrlAndCaptionFollowTheFirstAttachment) {
    const ShapeCase cases[] = {
        {"none", R"({"payload": "{\"caption\": \"c\"}"})", 0, std::nullopt, std::nullopt},
        {"single image", R"({"attachment": {"url": "a.png", "contentType": "image/png"}})", 1,
         "a.png", std::nullopt},
        {"file kind, image type",
         R"({"type": 2, "attachment": {"url": "a", "contentType": "image/jpeg"}})", 1, "a",
         std::nullopt},
        {"image kind, document type",
         R"({"type": 1, "attachment": {"url": "d", "contentType": "application/pdf"}})", 1, "d",
         std::nullopt},
        {"file kind, document type",
         R"({"type": 2, "attachment": {"url": "d", "contentType": "application/pdf"}, "payload": "{\"caption\": \"c\"}"})",
         1, std::nullopt, "c"},
        // An album from the server reads as it will read back from the cache.
        {"album list only",
         R"({"attachments": [{"url": "1", "contentType": "image/png"}, {"url": "2", "contentType": "image/png"}, {"url": "3", "contentType": "image/png"}], "payload": "{\"caption\": \"trip\"}"})",
         3, "1", "trip"},
        {"list wins over single",
         R"({"attachment": {"url": "x", "contentType": "image/png"}, "attachments": []})", 0,
         std::nullopt, std::nullopt},
        {"shapes swapped", R"({"attachment": [], "attachments": {"url": "x"}})", 0, std::nullopt,
         std::nullopt},
        {"empty caption", R"({"attachment": {"url": "f"}, "payload": "{\"caption\": \"\"}"})", 1,
         std::nullopt, std::nullopt},
        {"caption not a text", R"({"attachment": {"url": "f"}, "payload": "{\"caption\": 5}"})", 1,
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const MessageDto m = read(c.json);
        EXPECT_EQ(m.attachments.size(), c.attachments) << c.name;
        EXPECT_EQ(m.attachment().has_value(), c.attachments > 0) << c.name;
        EXPECT_EQ(m.isAlbum(), c.attachments >= 2) << c.name;
        EXPECT_EQ(m.imageUrl, c.imageUrl) << c.name;
        EXPECT_EQ(m.caption, c.caption) << c.name;
    }
}

TEST(MessageDto, KindIsReadByPositionOnly) {
    const std::pair<const char*, MessageType> cases[] = {
        {R"({"type": 5})", MessageType::Location},
        {R"({"type": "5"})", MessageType::Location},
        {R"({"type": 6.8})", MessageType::Poll},
        {R"({"type": 9})", MessageType::Text},
        {R"({"type": "location"})", MessageType::Text},
        {R"({"type": -1})", MessageType::Text},
        {R"({})", MessageType::Text},
    };
    for (const auto& [json, kind] : cases) EXPECT_EQ(read(json).type, kind) << json;
}

TEST(MessageDto, ScalarsOfTheWrongTypeTakeTheirDefaults) {
    const MessageDto m = read(R"({
        "id": 17, "senderName": null, "content": ["x"], "isEdited": "true", "isDeleted": 1,
        "replyToMessageId": 42, "replyToContent": false, "clientId": "",
        "attachment": {"sizeBytes": "2048", "durationMs": "n/a", "fileName": 3},
        "reactions": [{"emoji": "👍", "count": "3", "hasReacted": "yes"}]})");
    EXPECT_EQ(m.id, QStringLiteral("17"));
    EXPECT_EQ(m.senderName, QString());
    EXPECT_EQ(m.content, QStringLiteral(R"(["x"])"));
    EXPECT_FALSE(m.isEdited);
    EXPECT_FALSE(m.isDeleted);
    EXPECT_EQ(m.replyToMessageId, QStringLiteral("42"));
    EXPECT_EQ(m.replyToContent, QStringLiteral("false"));
    EXPECT_EQ(m.clientId, QString());  // an empty client id stays, unlike an absent one
    ASSERT_EQ(m.attachments.size(), 1);
    EXPECT_EQ(m.attachments[0].sizeBytes, 2048);
    EXPECT_FALSE(m.attachments[0].durationMs);
    EXPECT_EQ(m.attachments[0].fileName, QStringLiteral("3"));
    ASSERT_EQ(m.reactions.size(), 1);
    EXPECT_EQ(m.reactions[0].count, 3);
    EXPECT_FALSE(m.reactions[0].hasReacted);

    const MessageDto bare = read(R"({})");
    EXPECT_FALSE(bare.replyToMessageId);
    EXPECT_FALSE(bare.clientId);
    EXPECT_FALSE(bare.poll);
    EXPECT_FALSE(bare.sendStatus);
    EXPECT_EQ(read(R"({"attachment": {"sizeBytes": 10.9}})").attachments[0].sizeBytes, 10);
}

TEST(MessageDto, SentAtIsLocalInMemoryAndUtcOnTheWire) {
    const MessageDto m = read(R"({"sentAt": "2024-01-31T08:45:01.250Z"})");
    EXPECT_EQ(m.sentAt, QDateTime(QDate(2024, 1, 31), QTime(8, 45, 1, 250), QTimeZone::utc()));
    EXPECT_EQ(m.sentAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(m.toJson().value(QLatin1String("sentAt")).toString(),
              QStringLiteral("2024-01-31T08:45:01.250Z"));

    for (const char* json : {R"({"sentAt": ""})", R"({"sentAt": "soon"})", R"({})"}) {
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime sentAt = read(json).sentAt;
        EXPECT_GE(sentAt, before) << json;
        EXPECT_LE(sentAt, QDateTime::currentDateTime()) << json;
    }
}

TEST(MessageDto, PayloadIsDecodedOnlyFromAText) {
    const MessageDto location = read(
        R"({"type": 5, "payload": "{\"latitude\": \"21.0285\", \"longitude\": 105.8048, \"address\": \"  Hà Nội \"}"})");
    ASSERT_TRUE(location.location);
    EXPECT_EQ(location.location->latitude, 21.0285);
    EXPECT_EQ(location.location->address, QStringLiteral("Hà Nội"));
    EXPECT_FALSE(location.contactCard);

    const MessageDto contact = read(
        R"({"type": 4, "payload": "{\"userId\": \"u1\", \"displayName\": \"Lê Văn A\", \"avatarUrl\": \"a\", \"department\": \"Kế toán\"}"})");
    ASSERT_TRUE(contact.contactCard);
    EXPECT_EQ(contact.contactCard->displayName, QStringLiteral("Lê Văn A"));
    EXPECT_FALSE(contact.location);

    // A nested object is not the wire form: ignored.
    ReadIssues issues;
    EXPECT_FALSE(read(R"({"type": 5, "payload": {"latitude": 1}})", &issues).location);
    EXPECT_FALSE(read(R"({"type": 5, "payload": "   "})", &issues).location);
    EXPECT_TRUE(issues.isEmpty());
}

TEST(MessageDto, ShapeFaultsAreNotedWhileTheRestIsStillRead) {
    const char* faulty[] = {
        R"({"id": "m", "reactions": {"emoji": "x"}})",
        R"({"id": "m", "reactions": [1, {"emoji": "x"}]})",
        R"({"id": "m", "attachments": ["a.png"]})",
        R"({"id": "m", "poll": {"options": [{"id": "o"}, "o2"]}})",
        R"({"id": "m", "poll": {"options": {}}})",
        R"({"id": "m", "poll": {"options": [{"voterIds": "u1"}]}})",
        R"({"id": "m", "type": 5, "payload": "not json"})",
        R"({"id": "m", "type": 4, "payload": "[1, 2]"})",
    };
    for (const char* json : faulty) {
        ReadIssues issues;
        const MessageDto m = read(json, &issues);
        EXPECT_EQ(m.id, QStringLiteral("m")) << json;
        EXPECT_FALSE(issues.isEmpty()) << json;
        EXPECT_FALSE(json_utils::readStrict<MessageDto>(obj(json))) << json;
    }
    // The element of another shape is skipped, its good neighbours are kept.
    EXPECT_EQ(read(R"({"reactions": [1, {"emoji": "x", "count": 1}]})").reactions.size(), 1);
    EXPECT_TRUE(json_utils::readStrict<MessageDto>(obj(R"({"id": "m", "poll": 3})")));
}

// Every key holds every kind of garbage in turn: reading must neither fail nor crash.
TEST(MessageDto, HostileValuesInEveryFieldReadAndRoundTrip) {
    const QStringList keys = {"id",
                              "conversationId",
                              "senderId",
                              "senderName",
                              "senderAvatarUrl",
                              "content",
                              "type",
                              "sentAt",
                              "isEdited",
                              "isDeleted",
                              "attachment",
                              "attachments",
                              "reactions",
                              "replyToMessageId",
                              "replyToSenderName",
                              "replyToContent",
                              "payload",
                              "poll",
                              "clientId"};
    QJsonValue deep = QJsonArray{};
    for (int i = 0; i < 500; ++i) deep = QJsonArray{deep};
    const QJsonValue hostile[] = {
        QJsonValue(),
        QJsonValue(1e308),
        QJsonValue(-1e308),
        QJsonValue(9223372036854775807LL),
        QJsonValue(QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00)),
        QJsonValue(QStringLiteral("\"{\\\"caption\\\":1}")),
        QJsonValue(QJsonObject{{"caption", QJsonArray{}}, {"url", 1}}),
        QJsonValue(QJsonArray{1, "a", QJsonValue(), QJsonObject{}}),
        deep,
        QJsonValue(true),
    };
    for (const QJsonValue& value : hostile) {
        QJsonObject json;
        for (const QString& key : keys) json.insert(key, value);
        for (int type = 0; type < 7; ++type) {
            json.insert(QStringLiteral("type"), type);
            const MessageDto m = MessageDto::fromJson(json);
            EXPECT_EQ(MessageDto::fromJson(viaText(m.toJson())), m) << type;
        }
    }
}

TEST(MessageDto, InvalidSurrogatesSurviveTheCacheText) {
    const MessageDto m = read(
        R"({"content": "a\ud800b", "attachment": {"fileName": "\udc00.png"}, "payload": "{\"caption\": \"\\udbff!\"}"})");
    EXPECT_EQ(m.content, QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"));
    EXPECT_EQ(m.caption, QString(QChar(0xDBFF)) + QStringLiteral("!"));
    EXPECT_EQ(MessageDto::fromJson(viaText(m.toJson())), m);
}

TEST(MessageDto, CacheJsonReadsBackEqual) {
    const char* fixtures[] = {
        R"({"id": "m1", "conversationId": "c1", "senderId": "u1", "senderName": "Nguyễn Văn An",
            "senderAvatarUrl": "/a.png", "content": "Xin chào 👋", "type": 0,
            "sentAt": "2024-05-01T01:02:03.456Z", "isEdited": true, "replyToMessageId": "m0",
            "replyToSenderName": "Bình", "replyToContent": "Hỏi", "clientId": "c-1",
            "reactions": [{"emoji": "❤", "count": 2, "hasReacted": true}, {"emoji": "😂", "count": 1}]})",
        R"({"id": "album", "type": 1, "attachment": {"id": "x", "url": "x.png", "contentType": "image/png"},
            "attachments": [{"id": "a1", "url": "1.png", "contentType": "image/png", "sizeBytes": 5},
                            {"id": "a2", "url": "2.mp4", "contentType": "video/mp4", "durationMs": 1500}],
            "payload": "{\"caption\": \"Đà Lạt\"}"})",
        R"({"id": "loc", "type": 5, "attachment": {"id": "p", "contentType": "image/jpeg"},
            "payload": "{\"latitude\": 21.0285123456789, \"longitude\": -0.0, \"address\": \" \", \"caption\": \"ở đây\"}"})",
        R"({"id": "card", "type": 4, "payload": "{\"userId\": \"u9\", \"caption\": \"ignored: no attachment\"}"})",
        R"({"id": "poll", "type": 6, "poll": {"question": "Ăn gì?", "allowMultiple": true,
            "options": [{"id": "o1", "text": "Phở", "voterIds": ["a", 7, null]}, {"id": "o2"}]}})",
        R"({"id": "sys", "type": 3, "senderName": "An", "content": "đã rời nhóm", "isDeleted": true})",
        R"({"members": "not a message field", "sentAt": "2024-01-31T15:45:01"})",
    };
    for (const char* json : fixtures) {
        const MessageDto m = read(json);
        const MessageDto back = MessageDto::fromJson(viaText(m.toJson()));
        EXPECT_EQ(back, m) << json;
        EXPECT_EQ(back.toJson(), m.toJson()) << json;
    }
}

TEST(MessageDto, CacheJsonCarriesThePayloadByKind) {
    const MessageDto location =
        read(R"({"type": 5, "payload": "{\"latitude\": 1.5, \"longitude\": 2}"})");
    const QJsonObject written = location.toJson();
    EXPECT_EQ(written.value(QLatin1String("payload")).toString(),
              QStringLiteral(R"({"address":null,"latitude":1.5,"longitude":2})"));
    EXPECT_TRUE(written.value(QLatin1String("attachment")).isNull());
    EXPECT_TRUE(written.value(QLatin1String("poll")).isNull());
    EXPECT_TRUE(written.value(QLatin1String("clientId")).isNull());
    EXPECT_TRUE(read(R"({"type": 2})").toJson().value(QLatin1String("payload")).isNull());
    EXPECT_EQ(QStringList(written.keys()).size(), 19);

    MessageDto optimistic = read(R"({"id": "local-1"})");
    optimistic.sendStatus = MessageSendStatus::Sending;
    AttachmentDto thumbnailed;
    thumbnailed.thumbnailUrl = QStringLiteral("t");
    optimistic.attachments = {thumbnailed};
    const MessageDto back = MessageDto::fromJson(optimistic.toJson());
    EXPECT_FALSE(back.sendStatus);
    EXPECT_FALSE(back.attachments[0].thumbnailUrl);
}

struct PreviewCase {
    const char* json;
    const char* preview;
};

TEST(MessageDto, PreviewLabelsCaptionedAttachments) {
    const PreviewCase cases[] = {
        {R"({"content": "chào"})", "chào"},
        {R"({"type": 3, "senderName": "An", "content": "đã thêm Bình"})", "An đã thêm Bình"},
        {R"({"attachments": [{"url": "1"}, {"url": "2"}], "payload": "{\"caption\": \"c\"}"})",
         "Album: c"},
        {R"({"type": 1, "attachment": {"url": "1"}, "payload": "{\"caption\": \"c\"}"})",
         "Hình ảnh: c"},
        {R"({"type": 2, "content": "a.pdf", "attachment": {"url": "1"}, "payload": "{\"caption\": \"c\"}"})",
         "File: c"},
        {R"({"type": 2, "content": "a.pdf", "attachment": {"url": "1"}})", "a.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.json).preview(), QString::fromUtf8(c.preview)) << c.json;
}

ReactionDto event(const char* user, const char* emoji, const char* previous, bool remove = false) {
    ReactionDto e;
    e.userId = QString::fromUtf8(user);
    e.emoji = QString::fromUtf8(emoji);
    e.previousEmoji = QString::fromUtf8(previous);
    e.isRemove = remove;
    return e;
}

QList<ReactionSummaryDto> summaries(std::initializer_list<ReactionSummaryDto> list) {
    return list;
}

struct ReactionCase {
    const char* name;
    ReactionDto event;
    QList<ReactionSummaryDto> expected;
};

TEST(MessageDto, ReactionEventsChangeCountsInPlace) {
    MessageDto m;
    m.reactions = summaries({{"👍", 2, false}, {"❤", 1, true}, {"😂", 1, false}});
    const ReactionCase cases[] = {
        {"my removal of my last emoji", event("me", "", "❤", true),
         summaries({{"👍", 2, false}, {"😂", 1, false}})},
        {"new emoji appended", event("me", "😮", ""),
         summaries({{"👍", 2, false}, {"❤", 1, true}, {"😂", 1, false}, {"😮", 1, true}})},
        {"switch keeps position while count stays", event("me", "😂", "👍"),
         summaries({{"👍", 1, false}, {"❤", 1, true}, {"😂", 2, true}})},
        {"someone else leaves my flag", event("other", "❤", "😂"),
         summaries({{"👍", 2, false}, {"❤", 2, true}})},
        {"removal ignores the emoji", event("me", "👍", "", true), m.reactions},
        {"unknown previous emoji", event("other", "", "🙈"), m.reactions},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m.withReaction(c.event, QStringLiteral("me")).reactions, c.expected) << c.name;
    }
    EXPECT_EQ(m.reactions.size(), 3);  // the input never changes
    EXPECT_EQ(m.myReaction(), QStringLiteral("❤"));
    EXPECT_FALSE(MessageDto{}.myReaction());
}

TEST(MessageDto, TombstoneKeepsIdentityAndDropsEverythingElse) {
    const MessageDto m =
        read(R"({"id": "m", "conversationId": "c", "senderId": "u", "senderName": "An",
        "type": 1, "sentAt": "2024-01-01T00:00:00Z", "content": "x", "isEdited": true, "clientId": "k",
        "attachment": {"url": "p", "contentType": "image/png"}, "replyToMessageId": "r",
        "reactions": [{"emoji": "x", "count": 1}], "payload": "{\"caption\": \"c\"}"})");
    const MessageDto t = m.asDeleted();
    EXPECT_EQ(t.content, QStringLiteral("Tin nhắn đã bị xoá"));
    EXPECT_TRUE(t.isDeleted);
    EXPECT_FALSE(t.isEdited);
    EXPECT_EQ(std::tie(t.id, t.conversationId, t.senderId, t.senderName, t.type, t.sentAt),
              std::tie(m.id, m.conversationId, m.senderId, m.senderName, m.type, m.sentAt));
    EXPECT_TRUE(t.attachments.isEmpty());
    EXPECT_TRUE(t.reactions.isEmpty());
    EXPECT_FALSE(t.imageUrl || t.caption || t.replyToMessageId || t.clientId);
}

TEST(MessageDto, ExpandAlbumGivesOneMessagePerAttachment) {
    const MessageDto album =
        read(R"({"id": "m", "type": 1, "isEdited": true, "replyToMessageId": "r",
        "attachments": [{"id": "a", "url": "a.png", "contentType": "image/png"},
                        {"id": "b", "url": "b.pdf", "contentType": "application/pdf"}],
        "payload": "{\"caption\": \"c\"}"})");
    const QList<MessageDto> parts = expandAlbum(album);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].imageUrl, QStringLiteral("a.png"));
    EXPECT_FALSE(parts[1].imageUrl);  // by content type only
    for (const MessageDto& part : parts) {
        EXPECT_EQ(part.id, QStringLiteral("m"));
        EXPECT_EQ(part.attachments.size(), 1);
        EXPECT_EQ(part.caption, QStringLiteral("c"));
        EXPECT_TRUE(part.isEdited);
        EXPECT_FALSE(part.replyToMessageId);
    }
    EXPECT_EQ(parts[1].attachments[0].id, QStringLiteral("b"));

    const MessageDto single = read(R"({"id": "s", "attachment": {"id": "a"}})");
    EXPECT_EQ(expandAlbum(single), QList<MessageDto>{single});
}

TEST(AttachmentDto, WithVoiceTruncatesToMillisecondsAndDropsTheThumbnail) {
    AttachmentDto a =
        AttachmentDto::fromJson(obj(R"({"id": "a", "durationMs": 1, "waveform": "old"})"));
    a.thumbnailUrl = QStringLiteral("t");
    const AttachmentDto voice =
        a.withVoice(std::chrono::microseconds(1'999'999), QStringLiteral("w"));
    EXPECT_EQ(voice.durationMs, 1999);
    EXPECT_EQ(voice.waveform, QStringLiteral("w"));
    EXPECT_FALSE(voice.thumbnailUrl);
    EXPECT_EQ(voice.toJson().keys().size(), 7);
    EXPECT_TRUE(AttachmentDto{}.toJson().value(QLatin1String("durationMs")).isNull());
}

TEST(LocationDto, CoordinatesAndMapLink) {
    const std::tuple<double, double, const char*, const char*> cases[] = {
        {21.0285123, 105.8048199, "21.02851, 105.80482", "21.0285123,105.8048199"},
        {21, -0.5, "21.00000, -0.50000", "21,-0.5"},
        {0.1 + 0.2, 1e-7, "0.30000, 0.00000", "0.30000000000000004,0.0000001"},
    };
    for (const auto& [lat, lng, coordinates, query] : cases) {
        const LocationDto l{lat, lng, std::nullopt};
        EXPECT_EQ(l.coordinates(), QString::fromLatin1(coordinates));
        EXPECT_EQ(
            l.mapsUrl(QStringLiteral("https://maps.test")),
            QStringLiteral("https://maps.test/maps/search/?api=1&query=") + QLatin1String(query));
        // The shortest form reads back as the same number.
        const QString q = l.mapsUrl().section(QLatin1Char('='), -1);
        EXPECT_EQ(q.section(QLatin1Char(','), 0, 0).toDouble(), lat);
    }
    const MessageDto m =
        read(R"({"type": 5, "payload": "{\"latitude\": \"north\", \"address\": \"\\t \"}"})");
    ASSERT_TRUE(m.location);
    EXPECT_EQ(m.location->latitude, 0.0);
    EXPECT_FALSE(m.location->address);
}

TEST(PollDto, VotersCountOnceAcrossOptions) {
    const MessageDto m = read(R"({"type": 6, "poll": {"options": [
        {"id": "o1", "voterIds": ["a", "b"]}, {"id": "o2", "voterIds": ["b", "c"]}, {"id": "o3"}]}})");
    ASSERT_TRUE(m.poll);
    EXPECT_EQ(m.poll->voterCount(), 3);
    EXPECT_EQ(m.poll->optionIdsVotedBy(QStringLiteral("b")), (QStringList{"o1", "o2"}));
    EXPECT_TRUE(m.poll->optionIdsVotedBy(QStringLiteral("z")).isEmpty());
}

TEST(SendMessageRequest, WritesNullsButLeavesOutAMissingClientId) {
    const QJsonObject plain =
        SendMessageRequest::text(QStringLiteral("c"), QStringLiteral("hi")).toJson();
    EXPECT_FALSE(plain.contains(QLatin1String("clientId")));
    EXPECT_TRUE(plain.value(QLatin1String("replyToMessageId")).isNull());
    EXPECT_TRUE(plain.value(QLatin1String("payload")).isNull());
    EXPECT_EQ(plain.value(QLatin1String("type")).toInt(-1), 0);

    const QJsonObject outbox = SendMessageRequest::text(QStringLiteral("c"), QStringLiteral("hi"),
                                                        QStringLiteral("m0"), QStringLiteral("k"))
                                   .toJson();
    EXPECT_EQ(outbox.value(QLatin1String("clientId")).toString(), QStringLiteral("k"));
    EXPECT_EQ(outbox.value(QLatin1String("replyToMessageId")).toString(), QStringLiteral("m0"));
}

TEST(SendMessageRequest, SharedLocationAndContactCardReadBackAsMessages) {
    const LocationDto here{21.5, 105.25, QStringLiteral("Hà Nội")};
    const QJsonObject location = SendMessageRequest::location(QStringLiteral("c"), here).toJson();
    EXPECT_EQ(location.value(QLatin1String("content")).toString(),
              QStringLiteral("Đã chia sẻ vị trí"));
    EXPECT_EQ(MessageDto::fromJson(location).location, here);

    const QJsonObject contact =
        SendMessageRequest::contact(QStringLiteral("c"), QStringLiteral("Lê Văn A"),
                                    QStringLiteral("u7"))
            .toJson();
    EXPECT_EQ(contact.value(QLatin1String("content")).toString(),
              QStringLiteral("Danh thiếp: Lê Văn A"));
    EXPECT_EQ(contact.value(QLatin1String("payload")).toString(),
              QStringLiteral(R"({"userId":"u7"})"));
    EXPECT_EQ(contact.value(QLatin1String("type")).toInt(), 4);
}

TEST(HubRequests, WriteTheirKeys) {
    EXPECT_EQ(EditMessageRequest({"m", "c", "new"}).toJson(),
              obj(R"({"messageId": "m", "conversationId": "c", "newContent": "new"})"));
    EXPECT_EQ(ToggleReactionRequest({"m", "c", "👍"}).toJson(),
              obj(R"({"messageId": "m", "conversationId": "c", "emoji": "👍"})"));
    EXPECT_EQ(
        CreatePollRequest({"c", "Q?", {"a", "b"}, true}).toJson(),
        obj(R"({"conversationId": "c", "question": "Q?", "options": ["a", "b"], "allowMultiple": true})"));
}

}  // namespace
