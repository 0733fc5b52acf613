#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include "utils/json_utils.h"

// One emoji's total on a message.
struct ReactionSummaryDto {
    Q_GADGET
    Q_PROPERTY(QString emoji MEMBER emoji CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(bool hasReacted MEMBER hasReacted CONSTANT)

public:
    QString emoji;
    int count = 0;
    bool hasReacted = false;  // the signed-in user is among the reactors

    static ReactionSummaryDto fromJson(const QJsonObject& json,
                                       json_utils::ReadIssues* issues = nullptr);
    QJsonObject toJson() const;
    bool operator==(const ReactionSummaryDto&) const = default;
};

// A reaction event pushed by the hub. A switch carries both emojis; a removal carries the
// withdrawn emoji in previousEmoji.
struct ReactionDto {
    Q_GADGET
    Q_PROPERTY(QString messageId MEMBER messageId CONSTANT)
    Q_PROPERTY(QString conversationId MEMBER conversationId CONSTANT)
    Q_PROPERTY(QString userId MEMBER userId CONSTANT)
    Q_PROPERTY(QString emoji MEMBER emoji CONSTANT)
    Q_PROPERTY(QString previousEmoji MEMBER previousEmoji CONSTANT)
    Q_PROPERTY(bool isRemove MEMBER isRemove CONSTANT)

public:
    QString messageId;
    QString conversationId;
    QString userId;
    QString emoji;
    QString previousEmoji;
    bool isRemove = false;

    static ReactionDto fromJson(const QJsonObject& json, json_utils::ReadIssues* issues = nullptr);
    bool operator==(const ReactionDto&) const = default;
};

// One row of the reactions list of a message.
struct ReactionUserDto {
    Q_GADGET
    Q_PROPERTY(QString displayName MEMBER displayName CONSTANT)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl CONSTANT)
    Q_PROPERTY(QString emoji MEMBER emoji CONSTANT)

public:
    QString displayName;
    QString avatarUrl;
    QString emoji;

    static ReactionUserDto fromJson(const QJsonObject& json,
                                    json_utils::ReadIssues* issues = nullptr);
    bool operator==(const ReactionUserDto&) const = default;
};
