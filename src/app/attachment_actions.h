#pragma once

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include "models/message_dto.h"

class AttachmentDownloader;

// What the screens do with an attachment: which viewer shows it, the gallery it opens in, and
// the actions of the viewers. Saving to personal storage and forwarding belong to the message
// actions: the viewers ask for them through the two request signals, which the shell answers.
class AttachmentActions : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Attachments)
    QML_SINGLETON
    // The one inline video or voice note playing in the whole application; a player that starts
    // sets itself here and the others pause.
    Q_PROPERTY(
        QObject* activePlayer READ activePlayer WRITE setActivePlayer NOTIFY activePlayerChanged)

public:
    // The viewer kinds, as QML reads them.
    enum Kind { Image, Video, Pdf, Text, Other };
    Q_ENUM(Kind)

    explicit AttachmentActions(QObject* parent = nullptr);

    QObject* activePlayer() const { return m_activePlayer; }
    void setActivePlayer(QObject* player);

    Q_INVOKABLE int viewerKind(const QVariant& message) const;
    // {name, args} of the page that shows the message: "/media" with the gallery built from
    // `chat`'s messages (a ChatVM, or null for the message alone), or "/document" with its kind.
    // Empty when the message has no attachment.
    Q_INVOKABLE QVariantMap viewerRoute(const QVariant& message, QObject* chat) const;
    // The same with the gallery built from the given messages (a library's items).
    Q_INVOKABLE QVariantMap viewerRouteAmong(const QVariant& message,
                                             const QVariantList& messages) const;
    // The message alone in the media viewer, starting a video at `positionMs`.
    Q_INVOKABLE QVariantMap singleMediaRoute(const QVariant& message, qint64 positionMs,
                                             bool muted) const;
    // The absolute address of the message's first attachment (or of an attachment itself).
    Q_INVOKABLE QUrl urlOf(const QVariant& message) const;
    // Hands the attachment's address to the system's default program; false when it refused.
    Q_INVOKABLE bool openUrlExternally(const QVariant& message) const;
    // Downloads the attachment and opens the local file with the system's program:
    // resolves to true on success.
    Q_INVOKABLE QCoro::QmlTask openDownloaded(const QVariant& message);
    // Downloads the attachment and copies it to `target` (a local file URL, replaced when it
    // exists): resolves to true on success.
    Q_INVOKABLE QCoro::QmlTask saveTo(const QVariant& message, const QUrl& target);
    // Downloads the first attachment of each message, in order, for the share sheet: resolves to
    // [{path, name, mimeType}], or to false when any of them failed (logged as "Share <count>
    // files error").
    Q_INVOKABLE QCoro::QmlTask sharedFiles(const QVariantList& messages);
    // The file name a save dialog suggests: the attachment's own, made safe.
    Q_INVOKABLE QString suggestedName(const QVariant& message) const;

    // The files on the clipboard (readClipboardFiles) join the tray of `target`, a chat view or
    // the personal storage: {offered, taken}. With nothing offered the field pastes its text.
    Q_INVOKABLE QVariantMap pasteFiles(QObject* target) const;

    // Requests the viewers pass to the message actions.
    Q_INVOKABLE void requestForward(const QVariant& message) { Q_EMIT forwardRequested(message); }
    Q_INVOKABLE void requestSaveToStorage(const QVariant& message) {
        Q_EMIT saveToStorageRequested(message);
    }

Q_SIGNALS:
    void activePlayerChanged();
    void forwardRequested(const QVariant& message);
    void saveToStorageRequested(const QVariant& message);

private:
    QVariantMap routeFor(const QVariant& message, const QList<MessageDto>& gallerySet) const;
    // The attachment downloaded, or nothing (logged as "<action> <file name> error").
    QCoro::Task<std::optional<QString>> localFile(MessageDto message, const char* action);
    QCoro::Task<bool> save(MessageDto message, QString target);
    QCoro::Task<bool> openLocal(MessageDto message);
    QCoro::Task<QVariant> share(QList<MessageDto> messages);
    AttachmentDownloader* downloader() const;

    QPointer<QObject> m_activePlayer;
};
