#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

#include "utils/json_utils.h"

// A file attached to a message.
struct AttachmentDto {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString fileName MEMBER fileName CONSTANT)
    Q_PROPERTY(QString contentType MEMBER contentType CONSTANT)
    Q_PROPERTY(QString url MEMBER url CONSTANT)
    Q_PROPERTY(qint64 sizeBytes MEMBER sizeBytes CONSTANT)
    Q_PROPERTY(QVariant durationMs READ durationMsValue CONSTANT)
    Q_PROPERTY(QString waveform MEMBER waveform CONSTANT)
    Q_PROPERTY(QVariant thumbnailUrl READ thumbnailUrlValue CONSTANT)
    Q_PROPERTY(bool isImage READ isImage CONSTANT)

public:
    QString id;
    QString fileName;
    QString contentType;
    QString url;  // absolute, or relative to the server base URL
    qint64 sizeBytes = 0;
    std::optional<qint64> durationMs;  // voice notes and videos
    QString waveform;                  // encoded amplitude samples of a voice note
    // Set only for attachments made from personal-storage files; never written.
    std::optional<QString> thumbnailUrl;

    static AttachmentDto fromJson(const QJsonObject& json,
                                  json_utils::ReadIssues* issues = nullptr);
    QJsonObject toJson() const;

    // Content type begins with "image/".
    bool isImage() const;
    // After a voice note is uploaded: duration truncated to whole milliseconds.
    AttachmentDto withVoice(std::chrono::microseconds duration, const QString& newWaveform) const;

    bool operator==(const AttachmentDto&) const = default;

private:
    QVariant durationMsValue() const;
    QVariant thumbnailUrlValue() const;
};

// The attachment's own thumbnail URL, else the server's thumbnail route for its id.
QString thumbnailUrlOf(const AttachmentDto& attachment, const QString& serverBaseUrl);
