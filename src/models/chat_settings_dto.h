#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>

#include "models/message_dto.h"
#include "utils/json_utils.h"

// Server-wide chat rules.
struct ChatSettingsDto {
    Q_GADGET
    Q_PROPERTY(int deleteTimeLimitMinutes MEMBER deleteTimeLimitMinutes CONSTANT)
    Q_PROPERTY(int selectionLimit MEMBER selectionLimit CONSTANT)

public:
    static constexpr int kDefaultSelectionLimit = 20;

    int deleteTimeLimitMinutes = 0;               // 0 or less: no limit
    int selectionLimit = kDefaultSelectionLimit;  // messages selectable at once

    // An empty or null response body is read as an empty object: both defaults apply.
    static ChatSettingsDto fromJson(const QJsonObject& json,
                                    json_utils::ReadIssues* issues = nullptr);

    // Deletable while less than the limit has passed since the message was sent.
    bool canDelete(const MessageDto& message,
                   const QDateTime& now = QDateTime::currentDateTime()) const;

    bool operator==(const ChatSettingsDto&) const = default;
};
