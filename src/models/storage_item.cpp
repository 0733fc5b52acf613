#include "storage_item.h"

#include "models/qml_values.h"

using namespace json_utils;

StorageFileDto StorageFileDto::fromJson(const QJsonObject& json, ReadIssues* issues) {
    StorageFileDto f;
    f.id = toStr(json.value(QLatin1String("id")));
    f.fileName = toStr(json.value(QLatin1String("fileName")));
    f.contentType = toStr(json.value(QLatin1String("contentType")));
    f.sizeBytes = toInt(json.value(QLatin1String("sizeBytes")), 0);
    f.durationMs = toInt(json.value(QLatin1String("durationMs")));
    f.waveform = toStr(json.value(QLatin1String("waveform")));
    f.url = toStr(json.value(QLatin1String("url")));
    f.thumbnailUrl = textAt(json, QLatin1String("thumbnailUrl"), issues);
    return f;
}

AttachmentDto StorageFileDto::toAttachment() const {
    AttachmentDto a;
    a.id = id;
    a.fileName = fileName;
    a.contentType = contentType;
    a.url = url;
    a.sizeBytes = sizeBytes;
    a.durationMs = durationMs;
    a.waveform = waveform;
    a.thumbnailUrl = thumbnailUrl;
    return a;
}

StorageItemDto StorageItemDto::fromJson(const QJsonObject& json, ReadIssues* issues) {
    StorageItemDto s;
    s.id = toStr(json.value(QLatin1String("id")));
    s.content = textAt(json, QLatin1String("content"), issues);
    s.sourceMessageId = toOptStr(json.value(QLatin1String("sourceMessageId")));
    s.sourceConversationId = toOptStr(json.value(QLatin1String("sourceConversationId")));
    s.createdAt =
        toDate(json.value(QLatin1String("createdAt"))).value_or(QDateTime::currentDateTime());
    s.editedAt = toDate(json.value(QLatin1String("editedAt")));
    s.isDeleted = toBool(json.value(QLatin1String("isDeleted")));
    s.deletedAt = toDate(json.value(QLatin1String("deletedAt")));
    s.files = readList<StorageFileDto>(json, QLatin1String("files"), issues);
    for (const QJsonValue& tag : arrayAt(json, QLatin1String("tags"), issues)) {
        s.tags.append(toStr(tag));
    }
    return s;
}

MessageDto StorageItemDto::toMessage(const StorageOwner& owner) const {
    // An empty note counts as none, so a file-only item never gets an empty caption.
    const bool hasNote = content && !content->isEmpty();
    MessageDto m;
    m.id = id;
    m.conversationId = QString();
    m.senderId = owner.userId;
    m.senderName = owner.displayName;
    m.senderAvatarUrl = owner.avatarUrl;
    for (const StorageFileDto& file : files) m.attachments.append(file.toAttachment());
    if (hasNote) {
        m.content = *content;
    } else if (!files.isEmpty()) {
        m.content = files.first().fileName;
    }
    m.type = files.isEmpty() ? MessageType::Text : MessageType::File;
    m.sentAt = createdAt;
    m.isEdited = editedAt.has_value();
    if (!files.isEmpty() && m.attachments.first().isImage()) m.imageUrl = files.first().url;
    if (!files.isEmpty() && hasNote) m.caption = *content;
    return m;
}

QVariant StorageFileDto::durationMsValue() const {
    return qmlValue(durationMs);
}
QVariant StorageFileDto::thumbnailUrlValue() const {
    return qmlValue(thumbnailUrl);
}
QVariant StorageItemDto::contentValue() const {
    return qmlValue(content);
}
QVariant StorageItemDto::sourceMessageIdValue() const {
    return qmlValue(sourceMessageId);
}
QVariant StorageItemDto::sourceConversationIdValue() const {
    return qmlValue(sourceConversationId);
}
QVariant StorageItemDto::editedAtValue() const {
    return qmlValue(editedAt);
}
QVariant StorageItemDto::deletedAtValue() const {
    return qmlValue(deletedAt);
}
QVariantList StorageItemDto::fileValues() const {
    return qmlList(files);
}

StorageTagDto StorageTagDto::fromJson(const QJsonObject& json, ReadIssues*) {
    StorageTagDto t;
    t.name = toStr(json.value(QLatin1String("name")));
    t.count = toInt32(json.value(QLatin1String("count")), 0);
    return t;
}

StorageUsageDto StorageUsageDto::fromJson(const QJsonObject& json, ReadIssues*) {
    StorageUsageDto u;
    u.usedBytes = toInt(json.value(QLatin1String("usedBytes")), 0);
    u.quotaBytes = toInt(json.value(QLatin1String("quotaBytes")), 0);
    u.trashDays = toInt32(json.value(QLatin1String("trashDays")), kDefaultTrashDays);
    return u;
}

StorageUploadDto StorageUploadDto::fromJson(const QJsonObject& json, ReadIssues*) {
    StorageUploadDto u;
    u.fileKey = toStr(json.value(QLatin1String("fileKey")));
    u.fileName = toStr(json.value(QLatin1String("fileName")));
    u.contentType = toStr(json.value(QLatin1String("contentType")));
    u.sizeBytes = toInt(json.value(QLatin1String("sizeBytes")), 0);
    return u;
}

QJsonObject StorageUploadDto::toJson() const {
    return QJsonObject{
        {QStringLiteral("fileKey"), fileKey},
        {QStringLiteral("fileName"), fileName},
        {QStringLiteral("contentType"), contentType},
        {QStringLiteral("durationMs"), fromOpt(durationMs)},
        {QStringLiteral("waveform"), fromOpt(waveform)},
    };
}

StorageUploadDto StorageUploadDto::withVoice(std::chrono::microseconds duration,
                                             const QString& newWaveform) const {
    StorageUploadDto copy = *this;
    copy.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    copy.waveform = newWaveform;
    return copy;
}

SourceTypeDto SourceTypeDto::fromJson(const QJsonObject& json, ReadIssues*) {
    SourceTypeDto s;
    s.code = toStr(json.value(QLatin1String("code")));
    s.name = toStr(json.value(QLatin1String("name")));
    return s;
}
