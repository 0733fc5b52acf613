#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "models/conversation_dto.h"
#include "utils/json_utils.h"

// One earlier version of an edited message.
struct MessageEditDto {
    Q_GADGET
    Q_PROPERTY(QString content MEMBER content CONSTANT)
    Q_PROPERTY(QDateTime editedAt MEMBER editedAt CONSTANT)

public:
    QString content;
    QDateTime editedAt;  // the moment of reading when the server gives none

    static MessageEditDto fromJson(const QJsonObject& json,
                                   json_utils::ReadIssues* issues = nullptr);
    bool operator==(const MessageEditDto&) const = default;
};

// The details panel of one message.
struct MessageDetailsDto {
    Q_GADGET
    Q_PROPERTY(QVariant editedAt READ editedAtValue CONSTANT)
    Q_PROPERTY(QVariantList edits READ editValues CONSTANT)
    Q_PROPERTY(QVariant pinnedAt READ pinnedAtValue CONSTANT)
    Q_PROPERTY(QString pinnedByName MEMBER pinnedByName CONSTANT)
    Q_PROPERTY(QVariantList readBy READ readByValues CONSTANT)

public:
    std::optional<QDateTime> editedAt;
    QList<MessageEditDto> edits;
    std::optional<QDateTime> pinnedAt;
    QString pinnedByName;
    QList<MemberDto> readBy;

    static MessageDetailsDto fromJson(const QJsonObject& json,
                                      json_utils::ReadIssues* issues = nullptr);
    bool operator==(const MessageDetailsDto&) const = default;

private:
    QVariant editedAtValue() const;
    QVariantList editValues() const;
    QVariant pinnedAtValue() const;
    QVariantList readByValues() const;
};
