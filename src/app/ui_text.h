#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

// Text helpers for the screens, so that QML folds, sizes and classifies exactly as the core does.
class UiText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The accent-insensitive matches of query in text: [{start, end}] (end exclusive).
    Q_INVOKABLE QVariantList searchRanges(const QString& text, const QString& query) const;
    // Rich text of `text` with every match of `query` on a `mark` ground; plain characters are
    // escaped, so user text never turns into markup. Line breaks and runs of spaces are kept.
    Q_INVOKABLE QString highlightHtml(const QString& text, const QString& query,
                                      const QString& mark) const;
    Q_INVOKABLE bool matches(const QString& text, const QString& query) const;
    Q_INVOKABLE QString fileSize(qint64 bytes) const;
    // {category, color, icon} of a file from its name and content type.
    Q_INVOKABLE QVariantMap fileTypeOf(const QString& fileName, const QString& contentType) const;
    // The avatar letter: the first character of the name upper-cased, "?" for an empty name.
    Q_INVOKABLE QString initialOf(const QString& name) const;
    // "HH:mm" in local time.
    Q_INVOKABLE QString timeOf(const QDateTime& at) const;
    // "HH:mm:ss - dd/MM/yyyy" in local time.
    Q_INVOKABLE QString dateTimeOf(const QDateTime& at) const;
    // "mm:ss" of a duration (minutes never wrap into hours).
    Q_INVOKABLE QString duration(qint64 ms) const;
    // The thumbnail address of an attachment (its own, else the server's thumbnail route).
    Q_INVOKABLE QString thumbnailUrlOf(const QVariant& attachment) const;
    // The message narrowed to one of its attachments (an album's tile).
    Q_INVOKABLE QVariant withAttachment(const QVariant& message, const QVariant& attachment) const;
    // True when the attachment viewer treats the file as a video.
    Q_INVOKABLE bool isVideo(const QString& fileName, const QString& contentType) const;
    // The day chip of a chat: "Hôm nay", "Hôm qua", else "dd/MM/yyyy" (local time).
    Q_INVOKABLE QString dayLabelOf(const QDateTime& at) const;
    Q_INVOKABLE void copyText(const QString& text) const;
    // The local paths of dropped or chosen URLs (the chat keeps only readable files of them).
    Q_INVOKABLE QStringList localPathsOf(const QVariant& urls) const;
};
