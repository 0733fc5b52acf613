#include "contact_card_dto.h"

using namespace json_utils;

ContactCardDto ContactCardDto::fromJson(const QJsonObject& json, ReadIssues*) {
    ContactCardDto c;
    c.userId = toStr(json.value(QLatin1String("userId")));
    c.displayName = toStr(json.value(QLatin1String("displayName")));
    c.avatarUrl = toStr(json.value(QLatin1String("avatarUrl")));
    c.department = toStr(json.value(QLatin1String("department")));
    return c;
}

QJsonObject ContactCardDto::toJson() const {
    return QJsonObject{
        {QStringLiteral("userId"), userId},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("avatarUrl"), avatarUrl},
        {QStringLiteral("department"), department},
    };
}
