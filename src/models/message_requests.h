#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/location_dto.h"
#include "models/model_enums.h"

// Records the client sends to the hub.

struct SendMessageRequest {
    QString conversationId;
    QString content;
    MessageType type = MessageType::Text;
    std::optional<QString> replyToMessageId;
    std::optional<QString> payload;  // a JSON text
    std::optional<QString> clientId;

    static SendMessageRequest location(const QString& conversationId, const LocationDto& location);
    static SendMessageRequest contact(const QString& conversationId, const QString& displayName,
                                      const QString& userId);
    static SendMessageRequest text(const QString& conversationId, const QString& content,
                                   const std::optional<QString>& replyToMessageId = std::nullopt,
                                   const std::optional<QString>& clientId = std::nullopt);

    // A null client id leaves the key out; the other nulls are written as null.
    QJsonObject toJson() const;
    bool operator==(const SendMessageRequest&) const = default;
};

struct EditMessageRequest {
    QString messageId;
    QString conversationId;
    QString newContent;
    QJsonObject toJson() const;
};

struct ToggleReactionRequest {
    QString messageId;
    QString conversationId;
    QString emoji;
    QJsonObject toJson() const;
};

struct CreatePollRequest {
    QString conversationId;
    QString question;
    QStringList options;
    bool allowMultiple = false;
    QJsonObject toJson() const;
};
