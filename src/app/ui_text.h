#pragma once

#include <QtQml/qqmlregistration.h>

#include <QFont>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

// Text helpers for the screens, so that QML folds, sizes and classifies exactly as the core does.
class UiText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The system's text size against the size the screens are drawn for (9 pt at 96 dpi), never
    // below 1: the screens multiply their font sizes, and the heights that hold text, by it.
    Q_PROPERTY(qreal textScale READ textScale CONSTANT)

public:
    using QObject::QObject;

    qreal textScale() const { return s_textScale; }
    // The scale of a system font; the shell takes it once, before it puts in its own font.
    static qreal textScaleOf(const QFont& systemFont);
    static void setTextScale(qreal scale) { s_textScale = scale; }

    // The accent-insensitive matches of query in text: [{start, end}] (end exclusive).
    Q_INVOKABLE QVariantList searchRanges(const QString& text, const QString& query) const;
    // Rich text of `text` with every match of `query` on a `mark` ground; plain characters are
    // escaped, so user text never turns into markup. Line breaks and runs of spaces are kept.
    Q_INVOKABLE QString highlightHtml(const QString& text, const QString& query,
                                      const QString& mark) const;
    // The same with every word that begins with one of the folded `terms` marked.
    Q_INVOKABLE QString highlightWordsHtml(const QString& text, const QStringList& terms,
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
    // What a screen reader says for a message row and a conversation row.
    Q_INVOKABLE QString spokenMessage(const QVariant& message, bool own) const;
    Q_INVOKABLE QString spokenConversation(const QString& name, int unreadCount,
                                           const QString& lastMessage, const QString& draft,
                                           const QDateTime& lastSentAt) const;

private:
    static inline qreal s_textScale = 1.0;
};
