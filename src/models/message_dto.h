#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "models/attachment_dto.h"
#include "models/contact_card_dto.h"
#include "models/location_dto.h"
#include "models/model_enums.h"
#include "models/poll_dto.h"
#include "models/reaction_dto.h"
#include "utils/json_utils.h"

// One chat message. The JSON that toJson writes is also the cache's message format.
struct MessageDto {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString conversationId MEMBER conversationId CONSTANT)
    Q_PROPERTY(QString senderId MEMBER senderId CONSTANT)
    Q_PROPERTY(QString senderName MEMBER senderName CONSTANT)
    Q_PROPERTY(QString senderAvatarUrl MEMBER senderAvatarUrl CONSTANT)
    Q_PROPERTY(QString content MEMBER content CONSTANT)
    Q_PROPERTY(ModelEnums::MessageType type MEMBER type CONSTANT)
    Q_PROPERTY(QDateTime sentAt MEMBER sentAt CONSTANT)
    Q_PROPERTY(bool isEdited MEMBER isEdited CONSTANT)
    Q_PROPERTY(bool isDeleted MEMBER isDeleted CONSTANT)
    Q_PROPERTY(QVariant imageUrl READ imageUrlValue CONSTANT)
    Q_PROPERTY(QVariant attachment READ attachmentValue CONSTANT)
    Q_PROPERTY(QVariantList attachments READ attachmentValues CONSTANT)
    Q_PROPERTY(QVariantList reactions READ reactionValues CONSTANT)
    Q_PROPERTY(QVariant replyToMessageId READ replyToMessageIdValue CONSTANT)
    Q_PROPERTY(QString replyToSenderName MEMBER replyToSenderName CONSTANT)
    Q_PROPERTY(QString replyToContent MEMBER replyToContent CONSTANT)
    Q_PROPERTY(QVariant contactCard READ contactCardValue CONSTANT)
    Q_PROPERTY(QVariant location READ locationValue CONSTANT)
    Q_PROPERTY(QVariant poll READ pollValue CONSTANT)
    Q_PROPERTY(QVariant caption READ captionValue CONSTANT)
    Q_PROPERTY(QVariant sendStatus READ sendStatusValue CONSTANT)
    Q_PROPERTY(QVariant clientId READ clientIdValue CONSTANT)
    Q_PROPERTY(bool isAlbum READ isAlbum CONSTANT)
    Q_PROPERTY(QString preview READ preview CONSTANT)
    Q_PROPERTY(QVariant myReaction READ myReactionValue CONSTANT)

public:
    static inline const QString kDeletedText = QStringLiteral("Tin nhắn đã bị xoá");

    QString id;              // an optimistic message has "local-" + its client id
    QString conversationId;  // empty for a personal-storage item shown as a message
    QString senderId;
    QString senderName;
    QString senderAvatarUrl;
    QString content;  // for system messages, the text that follows the sender's name
    MessageType type = MessageType::Text;
    QDateTime sentAt;
    bool isEdited = false;
    bool isDeleted = false;
    std::optional<QString> imageUrl;  // derived from the first attachment
    QList<AttachmentDto> attachments;
    QList<ReactionSummaryDto> reactions;
    std::optional<QString> replyToMessageId;
    QString replyToSenderName;
    QString replyToContent;
    std::optional<ContactCardDto> contactCard;  // from the payload of a contact message
    std::optional<LocationDto> location;        // from the payload of a location message
    std::optional<PollDto> poll;
    std::optional<QString> caption;  // from the payload, only on messages with attachments
    std::optional<MessageSendStatus> sendStatus;  // optimistic messages only; never written
    std::optional<QString> clientId;

    static MessageDto fromJson(const QJsonObject& json, json_utils::ReadIssues* issues = nullptr);
    QJsonObject toJson() const;

    std::optional<AttachmentDto> attachment() const;
    bool isAlbum() const { return attachments.size() >= 2; }
    // One-line text for list previews and notifications.
    QString preview() const;
    std::optional<QString> myReaction() const;

    // Applies one hub reaction event to the summaries.
    MessageDto withReaction(const ReactionDto& event, const QString& currentUserId) const;
    // The tombstone left after deletion.
    MessageDto asDeleted() const;
    // A copy carrying only the given attachment (one picture or file of an album).
    MessageDto withAttachment(const AttachmentDto& a) const;

    bool operator==(const MessageDto&) const = default;

private:
    QVariant imageUrlValue() const;
    QVariant attachmentValue() const;
    QVariantList attachmentValues() const;
    QVariantList reactionValues() const;
    QVariant replyToMessageIdValue() const;
    QVariant contactCardValue() const;
    QVariant locationValue() const;
    QVariant pollValue() const;
    QVariant captionValue() const;
    QVariant sendStatusValue() const;
    QVariant clientIdValue() const;
    QVariant myReactionValue() const;
};

// Each attachment of an album as a message of its own (all with the album's id); a message with
// fewer than two attachments gives itself.
QList<MessageDto> expandAlbum(const MessageDto& message);
