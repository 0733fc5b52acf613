#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "models/attachment_dto.h"
#include "models/message_dto.h"
#include "utils/json_utils.h"

// One file of a personal-storage item.
struct StorageFileDto {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString fileName MEMBER fileName CONSTANT)
    Q_PROPERTY(QString contentType MEMBER contentType CONSTANT)
    Q_PROPERTY(qint64 sizeBytes MEMBER sizeBytes CONSTANT)
    Q_PROPERTY(QVariant durationMs READ durationMsValue CONSTANT)
    Q_PROPERTY(QString waveform MEMBER waveform CONSTANT)
    Q_PROPERTY(QString url MEMBER url CONSTANT)
    Q_PROPERTY(QVariant thumbnailUrl READ thumbnailUrlValue CONSTANT)

public:
    QString id;
    QString fileName;
    QString contentType;
    qint64 sizeBytes = 0;
    std::optional<qint64> durationMs;  // voice notes
    QString waveform;                  // voice notes
    QString url;
    std::optional<QString> thumbnailUrl;

    static StorageFileDto fromJson(const QJsonObject& json,
                                   json_utils::ReadIssues* issues = nullptr);
    // The same file as a message attachment, keeping the thumbnail URL.
    AttachmentDto toAttachment() const;
    bool operator==(const StorageFileDto&) const = default;

private:
    QVariant durationMsValue() const;
    QVariant thumbnailUrlValue() const;
};

// Who a personal-storage item is shown as coming from: the signed-in user.
struct StorageOwner {
    QString userId;
    QString displayName;
    QString avatarUrl;
};

// One entry of the personal storage area: a note, files, or both.
struct StorageItemDto {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QVariant content READ contentValue CONSTANT)
    Q_PROPERTY(QVariant sourceMessageId READ sourceMessageIdValue CONSTANT)
    Q_PROPERTY(QVariant sourceConversationId READ sourceConversationIdValue CONSTANT)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt CONSTANT)
    Q_PROPERTY(QVariant editedAt READ editedAtValue CONSTANT)
    Q_PROPERTY(bool isDeleted MEMBER isDeleted CONSTANT)
    Q_PROPERTY(QVariant deletedAt READ deletedAtValue CONSTANT)
    Q_PROPERTY(QVariantList files READ fileValues CONSTANT)
    Q_PROPERTY(QStringList tags MEMBER tags CONSTANT)

public:
    QString id;
    std::optional<QString> content;               // the note
    std::optional<QString> sourceMessageId;       // saved from this chat message
    std::optional<QString> sourceConversationId;  // ... of this conversation
    QDateTime createdAt;
    std::optional<QDateTime> editedAt;
    bool isDeleted = false;  // in the trash
    std::optional<QDateTime> deletedAt;
    QList<StorageFileDto> files;
    QStringList tags;

    static StorageItemDto fromJson(const QJsonObject& json,
                                   json_utils::ReadIssues* issues = nullptr);

    // The pseudo-message through which the item is shown, forwarded and opened; its empty
    // conversation id marks it as coming from personal storage.
    MessageDto toMessage(const StorageOwner& owner) const;

    bool operator==(const StorageItemDto&) const = default;

private:
    QVariant contentValue() const;
    QVariant sourceMessageIdValue() const;
    QVariant sourceConversationIdValue() const;
    QVariant editedAtValue() const;
    QVariant deletedAtValue() const;
    QVariantList fileValues() const;
};

// A tag and how many items carry it.
struct StorageTagDto {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)

public:
    QString name;
    int count = 0;

    static StorageTagDto fromJson(const QJsonObject& json,
                                  json_utils::ReadIssues* issues = nullptr);
    bool operator==(const StorageTagDto&) const = default;
};

struct StorageUsageDto {
    Q_GADGET
    Q_PROPERTY(qint64 usedBytes MEMBER usedBytes CONSTANT)
    Q_PROPERTY(qint64 quotaBytes MEMBER quotaBytes CONSTANT)
    Q_PROPERTY(int trashDays MEMBER trashDays CONSTANT)

public:
    static constexpr int kDefaultTrashDays = 30;

    qint64 usedBytes = 0;
    qint64 quotaBytes = 0;              // 0 until the server has reported it
    int trashDays = kDefaultTrashDays;  // days in the trash before the server purges an item

    static StorageUsageDto fromJson(const QJsonObject& json,
                                    json_utils::ReadIssues* issues = nullptr);
    bool operator==(const StorageUsageDto&) const = default;
};

// The server's answer to uploading one file for a future item, and the file reference sent
// when the item is created.
struct StorageUploadDto {
    Q_GADGET
    Q_PROPERTY(QString fileKey MEMBER fileKey CONSTANT)
    Q_PROPERTY(QString fileName MEMBER fileName CONSTANT)
    Q_PROPERTY(QString contentType MEMBER contentType CONSTANT)
    Q_PROPERTY(qint64 sizeBytes MEMBER sizeBytes CONSTANT)

public:
    QString fileKey;
    QString fileName;
    QString contentType;
    qint64 sizeBytes = 0;
    std::optional<qint64> durationMs;  // not read from JSON; set by withVoice
    std::optional<QString> waveform;   // not read from JSON; set by withVoice

    static StorageUploadDto fromJson(const QJsonObject& json,
                                     json_utils::ReadIssues* issues = nullptr);
    // The size is not sent.
    QJsonObject toJson() const;
    StorageUploadDto withVoice(std::chrono::microseconds duration,
                               const QString& newWaveform) const;
    bool operator==(const StorageUploadDto&) const = default;
};

// A kind of source record whose discussion group a user can join.
struct SourceTypeDto {
    Q_GADGET
    Q_PROPERTY(QString code MEMBER code CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)

public:
    QString code;
    QString name;

    static SourceTypeDto fromJson(const QJsonObject& json,
                                  json_utils::ReadIssues* issues = nullptr);
    bool operator==(const SourceTypeDto&) const = default;
};
