// Feeds arbitrary bytes through every record reader and checks that what the cache stores
// (messages and conversations) reads back equal. Any mismatch aborts with the offending JSON.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "models/chat_settings_dto.h"
#include "models/contact_dto.h"
#include "models/conversation_dto.h"
#include "models/library_item.h"
#include "models/message_details_dto.h"
#include "models/message_dto.h"
#include "models/message_requests.h"
#include "models/storage_item.h"
#include "utils/file_size.h"
#include "utils/json_utils.h"

namespace {

[[noreturn]] void fail(const char* what, const QJsonObject& json) {
    std::fprintf(stderr, "%s\n%s\n", what,
                 QJsonDocument(json).toJson(QJsonDocument::Compact).constData());
    std::abort();
}

QJsonObject viaText(const QJsonObject& json) {
    return QJsonDocument::fromJson(QJsonDocument(json).toJson(QJsonDocument::Compact)).object();
}

// Written, read back (as an object and as the stored text) and written again: all equal.
template <typename T>
void checkRoundTrip(const T& record, const char* name) {
    const QJsonObject written = record.toJson();
    const T again = T::fromJson(written);
    if (!(again == record)) fail(name, written);
    if (!(T::fromJson(viaText(written)) == record)) fail(name, written);
    if (again.toJson() != written) fail(name, written);
}

void exerciseMessage(const MessageDto& m, const QJsonObject& json) {
    checkRoundTrip(m, "MessageDto round trip");
    (void)m.preview();
    (void)m.myReaction();
    for (const MessageDto& part : expandAlbum(m)) (void)part.toJson();
    checkRoundTrip(m.asDeleted(), "tombstone round trip");
    const ReactionDto event = ReactionDto::fromJson(json);
    const MessageDto reacted = m.withReaction(event, json_utils::toStr(json.value("me")));
    // An event touches only its own emojis, and never leaves a new one at zero or below.
    const auto untouched = [&](const QList<ReactionSummaryDto>& list) {
        QList<ReactionSummaryDto> out;
        for (const ReactionSummaryDto& r : list) {
            if (r.emoji != event.emoji && r.emoji != event.previousEmoji) out.append(r);
        }
        return out;
    };
    if (untouched(reacted.reactions) != untouched(m.reactions)) fail("other emojis changed", json);
    for (const ReactionSummaryDto& r : reacted.reactions) {
        const bool known =
            std::any_of(m.reactions.cbegin(), m.reactions.cend(),
                        [&](const ReactionSummaryDto& o) { return o.emoji == r.emoji; });
        if (!known && r.count <= 0) fail("new emoji kept at zero", json);
    }
    if (m.location) {
        (void)m.location->coordinates();
        (void)m.location->mapsUrl();
    }
    if (m.poll) (void)m.poll->optionIdsVotedBy(json_utils::toStr(json.value("me")));
    for (const AttachmentDto& a : m.attachments) {
        (void)formatFileSize(a.sizeBytes);
        (void)thumbnailUrlOf(a, QStringLiteral("https://chat.example:55874/"));
    }
    (void)ChatSettingsDto::fromJson(json).canDelete(m);
    (void)json_utils::readStrict<MessageDto>(json);
}

void exerciseObject(const QJsonObject& json) {
    exerciseMessage(MessageDto::fromJson(json), json);

    const ConversationDto conversation = ConversationDto::fromJson(json);
    checkRoundTrip(conversation, "ConversationDto round trip");
    (void)conversation.isMuted();

    const StorageItemDto item = StorageItemDto::fromJson(json);
    MessageDto pseudo = item.toMessage(StorageOwner{"me", "Tôi", ""});
    // Thumbnails are not part of the stored form.
    for (AttachmentDto& a : pseudo.attachments) a.thumbnailUrl.reset();
    checkRoundTrip(pseudo, "storage pseudo-message round trip");

    for (const LibraryItem& entry : LibraryItem::listFromJson(json)) (void)entry.key();
    (void)LibraryItem::fromJson(json).key();
    (void)DepartmentGroup::fromJson(json);
    (void)MessageDetailsDto::fromJson(json);
    (void)ReactionUserDto::fromJson(json);
    (void)StorageTagDto::fromJson(json);
    (void)formatFileSize(StorageUsageDto::fromJson(json).usedBytes);
    (void)StorageUploadDto::fromJson(json).toJson();
    (void)SourceTypeDto::fromJson(json);
    (void)SendMessageRequest::location(QString(), LocationDto::fromJson(json)).toJson();
    checkRoundTrip(AttachmentDto::fromJson(json), "AttachmentDto round trip");
    checkRoundTrip(PollDto::fromJson(json), "PollDto round trip");
    checkRoundTrip(MemberDto::fromJson(json), "MemberDto round trip");
    for (const QJsonValue& value : json) {
        (void)json_utils::toInt(value);
        (void)json_utils::toDouble(value);
        (void)json_utils::toDate(value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    QJsonArray objects = document.array();
    if (document.isObject()) {
        objects.append(document.object());
        // One level down too: lists of records arrive wrapped ({"items": [...]}).
        for (const QJsonValue& value : document.object()) {
            if (value.isObject()) objects.append(value);
            for (const QJsonValue& element : value.toArray()) objects.append(element);
        }
    }
    for (const QJsonValue& value : objects) {
        if (value.isObject()) exerciseObject(value.toObject());
    }

    // The raw bytes as the texts a record decodes itself: payloads, times and numbers.
    const QString text = QString::fromUtf8(bytes);
    for (int type : {0, 4, 5}) {
        exerciseObject(QJsonObject{
            {"type", type},
            {"payload", text},
            {"sentAt", text},
            {"muteEndsAt", text},
            {"attachment", QJsonObject{{"sizeBytes", text}, {"contentType", "image/png"}}},
        });
    }
    return 0;
}
