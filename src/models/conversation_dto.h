#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "models/message_dto.h"
#include "models/model_enums.h"
#include "models/shared_optional.h"
#include "utils/json_utils.h"

// A participant of a conversation, or a reader in message details.
struct MemberDto {
    Q_GADGET
    Q_PROPERTY(QString userId MEMBER userId CONSTANT)
    Q_PROPERTY(QString displayName MEMBER displayName CONSTANT)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl CONSTANT)
    Q_PROPERTY(bool isAdmin MEMBER isAdmin CONSTANT)
    Q_PROPERTY(bool isFounder MEMBER isFounder CONSTANT)

public:
    QString userId;
    QString displayName;
    QString avatarUrl;
    bool isAdmin = false;
    bool isFounder = false;

    static MemberDto fromJson(const QJsonObject& json, json_utils::ReadIssues* issues = nullptr);
    QJsonObject toJson() const;
    bool operator==(const MemberDto&) const = default;
};

// One conversation as the list shows it. The list changes the last message, unread count, lock,
// mute end and pinned flag in place; the other fields are fixed after reading.
struct ConversationDto {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl CONSTANT)
    Q_PROPERTY(ModelEnums::ConversationType type MEMBER type CONSTANT)
    Q_PROPERTY(QVariant participants READ participantValues CONSTANT)
    Q_PROPERTY(QVariant lastMessage READ lastMessageValue)
    Q_PROPERTY(int unreadCount MEMBER unreadCount)
    Q_PROPERTY(bool isLocked MEMBER isLocked)
    Q_PROPERTY(QVariant muteEndsAt READ muteEndsAtValue)
    Q_PROPERTY(bool isPinned MEMBER isPinned)
    Q_PROPERTY(bool isMuted READ isMuted)

public:
    QString id;
    QString name;  // the group name, or the other person's name in a direct conversation
    QString avatarUrl;
    ConversationType type = ConversationType::Direct;
    std::optional<QList<MemberDto>> participants;
    SharedOptional<MessageDto> lastMessage;
    int unreadCount = 0;
    bool isLocked = false;  // administrators closed the group: nothing may be sent into it
    std::optional<QDateTime> muteEndsAt;
    bool isPinned = false;

    static ConversationDto fromJson(const QJsonObject& json,
                                    json_utils::ReadIssues* issues = nullptr);
    QJsonObject toJson() const;

    // A mute end in the past simply means not muted.
    bool isMuted(const QDateTime& now = QDateTime::currentDateTime()) const;

    bool operator==(const ConversationDto&) const = default;

private:
    QVariant participantValues() const;
    QVariant lastMessageValue() const;
    QVariant muteEndsAtValue() const;
};
