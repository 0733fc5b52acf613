#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

// The input of every upload: a name, a size and a way to read the bytes from the start, as often
// as needed (a repeated request reads again).
struct UploadSource {
    static constexpr const char* kDefaultMediaType = "application/octet-stream";

    QString name;  // sent to the server; also decides the media type
    qint64 fileSize = 0;
    QString path;  // the file on disk (previews read it); empty for bytes in memory
    // A device open for reading, positioned at the start; null when it cannot be opened.
    std::function<std::unique_ptr<QIODevice>()> openRead;

    // A file on disk, read when an upload needs it.
    static UploadSource fromFile(const QString& path);
    // Bytes already in memory (pasted or recorded).
    static UploadSource fromBytes(const QString& name, const QByteArray& bytes);

    // "image_" + the local time as yyyyMMdd_HHmmss + "." + extension: a pasted picture's name.
    static QString pastedName(const QString& extension, const QDateTime& at);
    static QString pastedName(const QString& extension);

    // The media type registered for the name's extension, else application/octet-stream.
    QString mediaType() const;
    bool isImage() const { return mediaType().startsWith(QLatin1String("image/")); }
    bool isVideo() const { return mediaType().startsWith(QLatin1String("video/")); }
    // The file as a tray of pending files shows it (name, size, kind, path, url).
    QVariantMap trayValue() const;
    bool isMedia() const { return isImage() || isVideo(); }
};

// The media type registered for a file name's extension, else application/octet-stream.
QString mediaTypeForName(const QString& name);
