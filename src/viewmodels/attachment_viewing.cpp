#include "viewmodels/attachment_viewing.h"

#include <QFileInfo>

namespace {

QString extensionOf(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

}  // namespace

ViewerKind viewerKindOf(const MessageDto& message) {
    if (message.attachments.isEmpty()) return ViewerKind::Other;
    if (message.imageUrl) return ViewerKind::Image;
    const AttachmentDto& a = message.attachments.first();
    const QString extension = extensionOf(a.fileName);
    const QString type = a.contentType.toLower();
    static const QStringList videos{".mp4", ".mov", ".m4v", ".webm", ".3gp", ".mkv", ".avi"};
    static const QStringList texts{".txt",  ".log", ".md",   ".json", ".xml",    ".ini",
                                   ".csv",  ".sql", ".yaml", ".yml",  ".config", ".cs",
                                   ".dart", ".js",  ".ts",   ".html", ".css"};
    if (type.startsWith(QLatin1String("video/")) || videos.contains(extension))
        return ViewerKind::Video;
    if (type == QLatin1String("application/pdf") || extension == QLatin1String(".pdf"))
        return ViewerKind::Pdf;
    if (type.startsWith(QLatin1String("text/")) || texts.contains(extension))
        return ViewerKind::Text;
    return ViewerKind::Other;
}

bool isMediaItem(const MessageDto& message) {
    if (message.isDeleted || message.attachments.isEmpty()) return false;
    if (message.attachments.first().durationMs) return false;
    const ViewerKind kind = viewerKindOf(message);
    return kind == ViewerKind::Image || kind == ViewerKind::Video;
}

MediaGallery mediaGalleryFor(const MessageDto& message, const QList<MessageDto>& messages) {
    if (message.attachments.isEmpty()) return {};
    const QString wanted = message.attachments.first().id;
    MediaGallery gallery;
    int start = -1;
    for (const MessageDto& m : messages) {
        for (const MessageDto& item : expandAlbum(m)) {
            if (!isMediaItem(item)) continue;
            if (start < 0 && item.attachments.first().id == wanted)
                start = int(gallery.items.size());
            gallery.items.append(item);
        }
    }
    if (start < 0) return MediaGallery{{message}, 0};
    gallery.startIndex = start;
    return gallery;
}
