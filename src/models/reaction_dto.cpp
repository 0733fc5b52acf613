#include "reaction_dto.h"

using namespace json_utils;

ReactionSummaryDto ReactionSummaryDto::fromJson(const QJsonObject& json, ReadIssues*) {
    ReactionSummaryDto r;
    r.emoji = toStr(json.value(QLatin1String("emoji")));
    r.count = toInt32(json.value(QLatin1String("count")), 0);
    r.hasReacted = toBool(json.value(QLatin1String("hasReacted")));
    return r;
}

QJsonObject ReactionSummaryDto::toJson() const {
    return QJsonObject{
        {QStringLiteral("emoji"), emoji},
        {QStringLiteral("count"), count},
        {QStringLiteral("hasReacted"), hasReacted},
    };
}

ReactionDto ReactionDto::fromJson(const QJsonObject& json, ReadIssues*) {
    ReactionDto r;
    r.messageId = toStr(json.value(QLatin1String("messageId")));
    r.conversationId = toStr(json.value(QLatin1String("conversationId")));
    r.userId = toStr(json.value(QLatin1String("userId")));
    r.emoji = toStr(json.value(QLatin1String("emoji")));
    r.previousEmoji = toStr(json.value(QLatin1String("previousEmoji")));
    r.isRemove = toBool(json.value(QLatin1String("isRemove")));
    return r;
}

ReactionUserDto ReactionUserDto::fromJson(const QJsonObject& json, ReadIssues*) {
    ReactionUserDto r;
    r.displayName = toStr(json.value(QLatin1String("displayName")));
    r.avatarUrl = toStr(json.value(QLatin1String("avatarUrl")));
    r.emoji = toStr(json.value(QLatin1String("emoji")));
    return r;
}
