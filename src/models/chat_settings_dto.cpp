#include "chat_settings_dto.h"

using namespace json_utils;

ChatSettingsDto ChatSettingsDto::fromJson(const QJsonObject& json, ReadIssues*) {
    ChatSettingsDto s;
    s.deleteTimeLimitMinutes = toInt32(json.value(QLatin1String("deleteTimeLimitMinutes")), 0);
    s.selectionLimit = toInt32(json.value(QLatin1String("selectionLimit")), kDefaultSelectionLimit);
    return s;
}

bool ChatSettingsDto::canDelete(const MessageDto& message, const QDateTime& now) const {
    if (deleteTimeLimitMinutes <= 0) return true;
    const qint64 limitMs = qint64(deleteTimeLimitMinutes) * 60 * 1000;
    return message.sentAt.msecsTo(now) < limitMs;
}
