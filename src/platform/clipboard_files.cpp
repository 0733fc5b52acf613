#include "platform/clipboard_files.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

QList<UploadSource> readClipboardFiles(const QMimeData* data, const QDateTime& now) {
    if (!data) return {};
    QList<UploadSource> files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isFile() && info.isReadable())
            files.append(UploadSource::fromFile(info.absoluteFilePath()));
    }
    if (!files.isEmpty() || data->hasText() || !data->hasImage()) return files;
    // Only the first frame of an animated picture is kept.
    const QImage image = qvariant_cast<QImage>(data->imageData());
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return {UploadSource::fromBytes(UploadSource::pastedName(QStringLiteral("png"), now), png)};
}

QList<UploadSource> readClipboardFiles() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return readClipboardFiles(clipboard ? clipboard->mimeData() : nullptr,
                              QDateTime::currentDateTime());
}
