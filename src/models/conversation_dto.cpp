#include "conversation_dto.h"

#include <QJsonArray>

#include "models/qml_values.h"

using namespace json_utils;

MemberDto MemberDto::fromJson(const QJsonObject& json, ReadIssues*) {
    MemberDto m;
    m.userId = toStr(json.value(QLatin1String("userId")));
    m.displayName = toStr(json.value(QLatin1String("displayName")));
    m.avatarUrl = toStr(json.value(QLatin1String("avatarUrl")));
    m.isAdmin = toBool(json.value(QLatin1String("isAdmin")));
    m.isFounder = toBool(json.value(QLatin1String("isFounder")));
    return m;
}

QJsonObject MemberDto::toJson() const {
    return QJsonObject{
        {QStringLiteral("userId"), userId},       {QStringLiteral("displayName"), displayName},
        {QStringLiteral("avatarUrl"), avatarUrl}, {QStringLiteral("isAdmin"), isAdmin},
        {QStringLiteral("isFounder"), isFounder},
    };
}

ConversationDto ConversationDto::fromJson(const QJsonObject& json, ReadIssues* issues) {
    ConversationDto c;
    c.id = toStr(json.value(QLatin1String("id")));
    c.name = toStr(json.value(QLatin1String("name")));
    c.avatarUrl = toStr(json.value(QLatin1String("avatarUrl")));

    // The server sends either the number or the name; only "group" (any case) names a group.
    const QJsonValue type = json.value(QLatin1String("type"));
    c.type = toStr(type).toLower() == QLatin1String("group")
                 ? ConversationType::Group
                 : toEnum(type, ModelEnums::kConversationTypeCount, ConversationType::Direct);

    QLatin1String membersKey("participants");
    if (json.value(membersKey).isNull() || json.value(membersKey).isUndefined()) {
        membersKey = QLatin1String("members");
    }
    const QJsonValue members = json.value(membersKey);
    if (members.isArray()) {
        c.participants = readList<MemberDto>(members.toArray(), membersKey, issues);
    } else if (!members.isNull() && !members.isUndefined()) {
        note(issues, QString(membersKey) + QStringLiteral(": not a list"));
    }

    if (const auto last = objectAt(json, QLatin1String("lastMessage"), issues)) {
        c.lastMessage = MessageDto::fromJson(*last, issues);
    }
    c.unreadCount = toInt32(json.value(QLatin1String("unreadCount")), 0);
    c.isLocked = toBool(json.value(QLatin1String("isLocked")));
    c.muteEndsAt = toDate(json.value(QLatin1String("muteEndsAt")));
    c.isPinned = toBool(json.value(QLatin1String("isPinned")));
    return c;
}

QJsonObject ConversationDto::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("avatarUrl"), avatarUrl},
        {QStringLiteral("type"), int(type)},
        {QStringLiteral("participants"),
         participants ? QJsonValue(writeList(*participants)) : QJsonValue()},
        {QStringLiteral("lastMessage"),
         lastMessage ? QJsonValue(lastMessage->toJson()) : QJsonValue()},
        {QStringLiteral("unreadCount"), unreadCount},
        {QStringLiteral("isLocked"), isLocked},
        {QStringLiteral("muteEndsAt"), fromDate(muteEndsAt)},
        {QStringLiteral("isPinned"), isPinned},
    };
}

bool ConversationDto::isMuted(const QDateTime& now) const {
    return muteEndsAt && *muteEndsAt > now;
}

QVariant ConversationDto::participantValues() const {
    return participants ? QVariant(qmlList(*participants)) : QVariant();
}
QVariant ConversationDto::lastMessageValue() const {
    return lastMessage ? QVariant::fromValue(*lastMessage) : QVariant();
}
QVariant ConversationDto::muteEndsAtValue() const {
    return qmlValue(muteEndsAt);
}
