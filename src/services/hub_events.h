#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "models/message_dto.h"
#include "models/poll_dto.h"

// Payloads of the hub's server events that carry more than one record or identifier.

struct MessageDeletedEvent {
    Q_GADGET
    Q_PROPERTY(QString conversationId MEMBER conversationId CONSTANT)
    Q_PROPERTY(QString messageId MEMBER messageId CONSTANT)
public:
    QString conversationId;
    QString messageId;
    bool operator==(const MessageDeletedEvent&) const = default;
};

struct PinnedMessagesChangedEvent {
    QString conversationId;
    QList<MessageDto> messages;
    bool operator==(const PinnedMessagesChangedEvent&) const = default;
};

struct PollUpdatedEvent {
    QString conversationId;
    QString messageId;
    PollDto poll;
    bool operator==(const PollUpdatedEvent&) const = default;
};

// "UserTyping" and "UserStoppedTyping".
struct TypingEvent {
    Q_GADGET
    Q_PROPERTY(QString conversationId MEMBER conversationId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
public:
    QString conversationId;
    QString name;
    bool operator==(const TypingEvent&) const = default;
};

struct ConversationLockChangedEvent {
    Q_GADGET
    Q_PROPERTY(QString conversationId MEMBER conversationId CONSTANT)
    Q_PROPERTY(bool isLocked MEMBER isLocked CONSTANT)
public:
    QString conversationId;
    bool isLocked = false;
    bool operator==(const ConversationLockChangedEvent&) const = default;
};

// "MessagesDelivered" and "MessagesRead": who received or read a conversation's messages, and when.
struct ReceiptEvent {
    Q_GADGET
    Q_PROPERTY(QDateTime at MEMBER at CONSTANT)
    Q_PROPERTY(QString conversationId MEMBER conversationId CONSTANT)
    Q_PROPERTY(QStringList userIds MEMBER userIds CONSTANT)
public:
    QDateTime at;
    QString conversationId;
    QStringList userIds;
    bool operator==(const ReceiptEvent&) const = default;
};
