#include "message_dto.h"

#include <QJsonArray>
#include <algorithm>
#include <climits>

#include "models/qml_values.h"

using namespace json_utils;

namespace {

// Changes one emoji's count without touching the input; other emojis keep their order. A count
// of zero or less removes the emoji.
QList<ReactionSummaryDto> changeReactionCount(const QList<ReactionSummaryDto>& list,
                                              const QString& emoji, int delta,
                                              std::optional<bool> hasReacted) {
    const auto found = std::find_if(list.cbegin(), list.cend(),
                                    [&](const ReactionSummaryDto& r) { return r.emoji == emoji; });
    const qsizetype index = found == list.cend() ? -1 : found - list.cbegin();
    const ReactionSummaryDto base =
        index >= 0 ? list.at(index) : ReactionSummaryDto{emoji, 0, false};
    const qint64 count = std::clamp<qint64>(qint64(base.count) + delta, INT_MIN, INT_MAX);
    ReactionSummaryDto changed{emoji, int(count), hasReacted.value_or(base.hasReacted)};

    QList<ReactionSummaryDto> out = list;
    if (index >= 0) out.removeAt(index);
    if (changed.count > 0) {
        if (index >= 0) {
            out.insert(index, changed);
        } else {
            out.append(changed);
        }
    }
    return out;
}

}  // namespace

MessageDto MessageDto::fromJson(const QJsonObject& json, ReadIssues* issues) {
    MessageDto m;
    const QJsonValue list = json.value(QLatin1String("attachments"));
    const QJsonValue single = json.value(QLatin1String("attachment"));
    if (list.isArray()) {
        m.attachments =
            readList<AttachmentDto>(list.toArray(), QLatin1String("attachments"), issues);
    } else if (single.isObject()) {
        m.attachments = {AttachmentDto::fromJson(single.toObject(), issues)};
    }
    // Image URL and caption follow the first attachment of the list, whichever key carried it,
    // so that a message reads the same from the server and back from the cache.
    const std::optional<AttachmentDto> first = m.attachment();

    m.type =
        toEnum(json.value(QLatin1String("type")), ModelEnums::kMessageTypeCount, MessageType::Text);

    std::optional<QJsonObject> payload;
    const QJsonValue payloadValue = json.value(QLatin1String("payload"));
    // Only a JSON text is decoded; a blank text means no payload rather than a fault.
    if (payloadValue.isString() && !payloadValue.toString().trimmed().isEmpty()) {
        payload = decodeObject(payloadValue.toString(), QLatin1String("payload"), issues);
    }

    m.id = toStr(json.value(QLatin1String("id")));
    m.conversationId = toStr(json.value(QLatin1String("conversationId")));
    m.senderId = toStr(json.value(QLatin1String("senderId")));
    m.senderName = toStr(json.value(QLatin1String("senderName")));
    m.senderAvatarUrl = toStr(json.value(QLatin1String("senderAvatarUrl")));
    m.content = toStr(json.value(QLatin1String("content")));
    m.sentAt = toDate(json.value(QLatin1String("sentAt"))).value_or(QDateTime::currentDateTime());
    m.isEdited = toBool(json.value(QLatin1String("isEdited")));
    m.isDeleted = toBool(json.value(QLatin1String("isDeleted")));
    m.reactions = readList<ReactionSummaryDto>(json, QLatin1String("reactions"), issues);
    m.replyToMessageId = toOptStr(json.value(QLatin1String("replyToMessageId")));
    m.replyToSenderName = toStr(json.value(QLatin1String("replyToSenderName")));
    m.replyToContent = toStr(json.value(QLatin1String("replyToContent")));
    m.clientId = toOptStr(json.value(QLatin1String("clientId")));

    if (first && (m.type == MessageType::Image || first->isImage())) m.imageUrl = first->url;
    if (payload && m.type == MessageType::Contact)
        m.contactCard = ContactCardDto::fromJson(*payload);
    if (payload && m.type == MessageType::Location) m.location = LocationDto::fromJson(*payload);

    const QJsonValue poll = json.value(QLatin1String("poll"));
    if (poll.isObject()) m.poll = PollDto::fromJson(poll.toObject(), issues);

    if (first && payload) {
        const QJsonValue caption = payload->value(QLatin1String("caption"));
        if (caption.isString() && !caption.toString().isEmpty()) m.caption = caption.toString();
    }
    return m;
}

QJsonObject MessageDto::toJson() const {
    std::optional<QJsonObject> payload;
    if (type == MessageType::Contact && contactCard) payload = contactCard->toJson();
    if (type == MessageType::Location && location) payload = location->toJson();
    // The caption rides along in a card or location payload too, so it survives the cache.
    if (caption) {
        if (!payload) payload = QJsonObject{};
        payload->insert(QStringLiteral("caption"), *caption);
    }
    const std::optional<AttachmentDto> first = attachment();
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("senderId"), senderId},
        {QStringLiteral("senderName"), senderName},
        {QStringLiteral("senderAvatarUrl"), senderAvatarUrl},
        {QStringLiteral("content"), content},
        {QStringLiteral("type"), int(type)},
        {QStringLiteral("sentAt"), fromDate(sentAt)},
        {QStringLiteral("isEdited"), isEdited},
        {QStringLiteral("isDeleted"), isDeleted},
        {QStringLiteral("attachment"), first ? QJsonValue(first->toJson()) : QJsonValue()},
        {QStringLiteral("attachments"), writeList(attachments)},
        {QStringLiteral("reactions"), writeList(reactions)},
        {QStringLiteral("replyToMessageId"), fromOpt(replyToMessageId)},
        {QStringLiteral("replyToSenderName"), replyToSenderName},
        {QStringLiteral("replyToContent"), replyToContent},
        {QStringLiteral("payload"), payload ? QJsonValue(compactText(*payload)) : QJsonValue()},
        {QStringLiteral("poll"), poll ? QJsonValue(poll->toJson()) : QJsonValue()},
        {QStringLiteral("clientId"), fromOpt(clientId)},
    };
}

std::optional<AttachmentDto> MessageDto::attachment() const {
    if (attachments.isEmpty()) return std::nullopt;
    return attachments.first();
}

QString MessageDto::preview() const {
    if (type == MessageType::System) return senderName + QLatin1Char(' ') + content;
    if (!caption) return content;
    const QString label = isAlbum()  ? QStringLiteral("Album")
                          : imageUrl ? QStringLiteral("Hình ảnh")
                                     : QStringLiteral("File");
    return label + QStringLiteral(": ") + *caption;
}

std::optional<QString> MessageDto::myReaction() const {
    for (const ReactionSummaryDto& r : reactions) {
        if (r.hasReacted) return r.emoji;
    }
    return std::nullopt;
}

MessageDto MessageDto::withReaction(const ReactionDto& event, const QString& currentUserId) const {
    const bool mine = event.userId == currentUserId;
    QList<ReactionSummaryDto> list = reactions;
    if (!event.previousEmoji.isEmpty()) {
        list = changeReactionCount(list, event.previousEmoji, -1,
                                   mine ? std::optional<bool>(false) : std::nullopt);
    }
    if (!event.isRemove && !event.emoji.isEmpty()) {
        list = changeReactionCount(list, event.emoji, +1,
                                   mine ? std::optional<bool>(true) : std::nullopt);
    }
    MessageDto copy = *this;
    copy.reactions = list;
    return copy;
}

MessageDto MessageDto::asDeleted() const {
    MessageDto t;
    t.id = id;
    t.conversationId = conversationId;
    t.senderId = senderId;
    t.senderName = senderName;
    t.senderAvatarUrl = senderAvatarUrl;
    t.type = type;
    t.sentAt = sentAt;
    t.content = kDeletedText;
    t.isDeleted = true;
    return t;
}

MessageDto MessageDto::withAttachment(const AttachmentDto& a) const {
    MessageDto m;
    m.id = id;
    m.conversationId = conversationId;
    m.senderId = senderId;
    m.senderName = senderName;
    m.senderAvatarUrl = senderAvatarUrl;
    m.content = content;
    m.type = type;
    m.sentAt = sentAt;
    m.isEdited = isEdited;
    m.caption = caption;
    m.attachments = {a};
    if (a.isImage()) m.imageUrl = a.url;
    return m;
}

QList<MessageDto> expandAlbum(const MessageDto& message) {
    if (!message.isAlbum()) return {message};
    QList<MessageDto> out;
    out.reserve(message.attachments.size());
    for (const AttachmentDto& a : message.attachments) out.append(message.withAttachment(a));
    return out;
}

QVariant MessageDto::imageUrlValue() const {
    return qmlValue(imageUrl);
}
QVariant MessageDto::attachmentValue() const {
    return qmlValue(attachment());
}
QVariantList MessageDto::attachmentValues() const {
    return qmlList(attachments);
}
QVariantList MessageDto::reactionValues() const {
    return qmlList(reactions);
}
QVariant MessageDto::replyToMessageIdValue() const {
    return qmlValue(replyToMessageId);
}
QVariant MessageDto::contactCardValue() const {
    return qmlValue(contactCard);
}
QVariant MessageDto::locationValue() const {
    return qmlValue(location);
}
QVariant MessageDto::pollValue() const {
    return qmlValue(poll);
}
QVariant MessageDto::captionValue() const {
    return qmlValue(caption);
}
QVariant MessageDto::sendStatusValue() const {
    return qmlValue(sendStatus);
}
QVariant MessageDto::clientIdValue() const {
    return qmlValue(clientId);
}
QVariant MessageDto::myReactionValue() const {
    return qmlValue(myReaction());
}
