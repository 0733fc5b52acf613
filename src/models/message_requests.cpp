#include "message_requests.h"

#include <QJsonArray>

#include "utils/json_utils.h"

using namespace json_utils;

SendMessageRequest SendMessageRequest::location(const QString& conversationId,
                                                const LocationDto& location) {
    SendMessageRequest r;
    r.conversationId = conversationId;
    r.content = QStringLiteral("Đã chia sẻ vị trí");
    r.type = MessageType::Location;
    r.payload = compactText(location.toJson());
    return r;
}

SendMessageRequest SendMessageRequest::contact(const QString& conversationId,
                                               const QString& displayName, const QString& userId) {
    SendMessageRequest r;
    r.conversationId = conversationId;
    r.content = QStringLiteral("Danh thiếp: ") + displayName;
    r.type = MessageType::Contact;
    // The server fills in the rest of the card.
    r.payload = compactText(QJsonObject{{QStringLiteral("userId"), userId}});
    return r;
}

SendMessageRequest SendMessageRequest::text(const QString& conversationId, const QString& content,
                                            const std::optional<QString>& replyToMessageId,
                                            const std::optional<QString>& clientId) {
    SendMessageRequest r;
    r.conversationId = conversationId;
    r.content = content;
    r.replyToMessageId = replyToMessageId;
    r.clientId = clientId;
    return r;
}

QJsonObject SendMessageRequest::toJson() const {
    QJsonObject json{
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("content"), content},
        {QStringLiteral("type"), int(type)},
        {QStringLiteral("replyToMessageId"), fromOpt(replyToMessageId)},
        {QStringLiteral("payload"), fromOpt(payload)},
    };
    if (clientId) json.insert(QStringLiteral("clientId"), *clientId);
    return json;
}

QJsonObject EditMessageRequest::toJson() const {
    return QJsonObject{
        {QStringLiteral("messageId"), messageId},
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("newContent"), newContent},
    };
}

QJsonObject ToggleReactionRequest::toJson() const {
    return QJsonObject{
        {QStringLiteral("messageId"), messageId},
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("emoji"), emoji},
    };
}

QJsonObject CreatePollRequest::toJson() const {
    return QJsonObject{
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("question"), question},
        {QStringLiteral("options"), QJsonArray::fromStringList(options)},
        {QStringLiteral("allowMultiple"), allowMultiple},
    };
}
