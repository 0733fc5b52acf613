#include "services/upload_source.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

UploadSource UploadSource::fromFile(const QString& path) {
    const QFileInfo info(path);
    UploadSource source;
    source.name = info.fileName();
    source.fileSize = info.size();
    source.path = info.absoluteFilePath();
    source.openRead = [path]() -> std::unique_ptr<QIODevice> {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly)) return nullptr;
        return file;
    };
    return source;
}

UploadSource UploadSource::fromBytes(const QString& name, const QByteArray& bytes) {
    UploadSource source;
    source.name = name;
    source.fileSize = bytes.size();
    source.openRead = [bytes]() -> std::unique_ptr<QIODevice> {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    };
    return source;
}

QString UploadSource::pastedName(const QString& extension, const QDateTime& at) {
    return QStringLiteral("image_") + at.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QLatin1Char('.') + extension;
}

QString UploadSource::pastedName(const QString& extension) {
    return pastedName(extension, QDateTime::currentDateTime());
}

QString UploadSource::mediaType() const {
    return mediaTypeForName(name);
}

QString mediaTypeForName(const QString& name) {
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QString::fromLatin1(UploadSource::kDefaultMediaType);
    return type.name();
}

QVariantMap UploadSource::trayValue() const {
    return {
        {QStringLiteral("name"), name},
        {QStringLiteral("size"), fileSize},
        {QStringLiteral("isImage"), isImage()},
        {QStringLiteral("isVideo"), isVideo()},
        {QStringLiteral("path"), path},
        {QStringLiteral("url"), path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString()}};
}
