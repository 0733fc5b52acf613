#include "viewmodels/picker_preview.h"

#include "utils/file_kind.h"
#include "utils/file_size.h"

namespace {

// A picture or a video as the attachment viewer shows it; a voice note is neither.
bool isMedia(const MessageDto& m) {
    if (m.attachments.isEmpty()) return false;
    const AttachmentDto& a = m.attachments.first();
    if (a.durationMs) return false;
    return a.isImage() || m.imageUrl || isVideoFile(a.fileName, a.contentType);
}

QString captionOrContent(const MessageDto& m) {
    return m.caption && !m.caption->isEmpty() ? *m.caption : m.content;
}

}  // namespace

PickerPreview PickerPreview::ofMessages(const QList<MessageDto>& messages) {
    PickerPreview p;
    if (messages.isEmpty()) return p;
    const MessageDto& m = messages.first();
    const bool media = isMedia(m);
    const bool voice = !m.attachments.isEmpty() && m.attachments.first().durationMs;
    if (!m.attachments.isEmpty() && !voice) {
        p.file = m.attachments.first();
        p.thumbnail = media ? Thumbnail::Media : Thumbnail::File;
        if (media) p.thumbnailMessage = m;
    }
    const int count = int(messages.size());
    if (count >= 2) {
        p.title = media ? QStringLiteral("%1 ảnh/video").arg(count)
                        : QStringLiteral("%1 file").arg(count);
        p.extraCount = count - 1;
        return p;
    }
    if (m.attachments.size() >= 2) {
        p.title = m.caption && !m.caption->isEmpty()
                      ? *m.caption
                      : QStringLiteral("%1 ảnh/video").arg(m.attachments.size());
        p.extraCount = int(m.attachments.size()) - 1;
        return p;
    }
    if (media) {
        p.title = m.caption && !m.caption->isEmpty() ? *m.caption
                  : m.imageUrl                       ? QStringLiteral("Hình ảnh")
                                                     : QStringLiteral("Video");
    } else if (p.thumbnail == Thumbnail::File) {
        p.title = p.file.fileName;
        if (p.file.sizeBytes > 0) p.subtitle = formatFileSize(p.file.sizeBytes);
    } else {
        p.title = m.content;
    }
    return p;
}

PickerPreview PickerPreview::ofSelection(const QList<MessageDto>& messages) {
    if (messages.size() <= 1) return ofMessages(messages);
    PickerPreview p;
    p.thumbnail = Thumbnail::Conversation;
    for (const MessageDto& m : messages) {
        if (!isMedia(m)) continue;
        p.thumbnail = Thumbnail::Media;
        p.thumbnailMessage = m;
        p.file = m.attachments.first();
        break;
    }
    p.title = QStringLiteral("%1 tin nhắn").arg(messages.size());
    for (const MessageDto& m : messages) {
        const QString text = captionOrContent(m);
        if (text.isEmpty()) continue;
        p.subtitle = text;
        break;
    }
    return p;
}

PickerPreview PickerPreview::ofLinks(const QStringList& links) {
    PickerPreview p;
    p.thumbnail = Thumbnail::Link;
    p.title = links.size() == 1 ? links.first() : QStringLiteral("%1 link").arg(links.size());
    return p;
}

QVariantMap PickerPreview::toVariant() const {
    static const char* const kThumbnails[] = {"", "media", "file", "link", "conversation"};
    QVariantMap out{{QStringLiteral("thumbnail"), QLatin1String(kThumbnails[int(thumbnail)])},
                    {QStringLiteral("title"), title},
                    {QStringLiteral("subtitle"), subtitle},
                    {QStringLiteral("extraCount"), extraCount}};
    if (thumbnail == Thumbnail::Media)
        out.insert(QStringLiteral("message"), QVariant::fromValue(thumbnailMessage));
    if (thumbnail == Thumbnail::Media || thumbnail == Thumbnail::File)
        out.insert(QStringLiteral("attachment"), QVariant::fromValue(file));
    return out;
}
