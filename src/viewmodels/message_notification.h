#pragma once

#include <QString>
#include <optional>

#include "models/conversation_dto.h"
#include "models/message_dto.h"

struct MessageNotification {
    QString title;
    QString body;
    bool operator==(const MessageNotification&) const = default;
};

// Whether a new message deserves a desktop notification, and what it says. `conversation` is the
// list's record, absent when the list does not know it (then it counts as not muted).
std::optional<MessageNotification> messageNotification(
    const MessageDto& message, const QString& currentUserId, bool notificationsEnabled,
    const std::optional<ConversationDto>& conversation);
