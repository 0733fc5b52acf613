#include "attachment_dto.h"

#include <QUrl>

#include "models/qml_values.h"

using namespace json_utils;

AttachmentDto AttachmentDto::fromJson(const QJsonObject& json, ReadIssues*) {
    AttachmentDto a;
    a.id = toStr(json.value(QLatin1String("id")));
    a.fileName = toStr(json.value(QLatin1String("fileName")));
    a.contentType = toStr(json.value(QLatin1String("contentType")));
    a.url = toStr(json.value(QLatin1String("url")));
    a.sizeBytes = toInt(json.value(QLatin1String("sizeBytes")), 0);
    a.durationMs = toInt(json.value(QLatin1String("durationMs")));
    a.waveform = toStr(json.value(QLatin1String("waveform")));
    return a;
}

QJsonObject AttachmentDto::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("fileName"), fileName},
        {QStringLiteral("contentType"), contentType},
        {QStringLiteral("url"), url},
        {QStringLiteral("sizeBytes"), sizeBytes},
        {QStringLiteral("durationMs"), fromOpt(durationMs)},
        {QStringLiteral("waveform"), waveform},
    };
}

bool AttachmentDto::isImage() const {
    return contentType.startsWith(QLatin1String("image/"), Qt::CaseInsensitive);
}

AttachmentDto AttachmentDto::withVoice(std::chrono::microseconds duration,
                                       const QString& newWaveform) const {
    AttachmentDto copy = *this;
    copy.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    copy.waveform = newWaveform;
    copy.thumbnailUrl.reset();
    return copy;
}

QVariant AttachmentDto::durationMsValue() const {
    return qmlValue(durationMs);
}
QVariant AttachmentDto::thumbnailUrlValue() const {
    return qmlValue(thumbnailUrl);
}

QString thumbnailUrlOf(const AttachmentDto& attachment, const QString& serverBaseUrl) {
    if (attachment.thumbnailUrl) return *attachment.thumbnailUrl;
    QString base = serverBaseUrl;
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    // Ids are opaque server texts: encoded, "/" or "?" cannot leave the route, and a dot segment
    // (which URL resolution would climb) gets no thumbnail at all.
    if (attachment.id.isEmpty() || attachment.id == QLatin1String(".") ||
        attachment.id == QLatin1String("..")) {
        return {};
    }
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(attachment.id));
    return base + QStringLiteral("api/attachments/") + id + QStringLiteral("/thumbnail");
}
