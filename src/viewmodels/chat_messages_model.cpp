/*
 * Gives views the fields of each loaded message, one role per field. data() finds the record with
 * rowAt and picks the field by role, while roleNames() supplies the names under which QML and
 * ChatRowsModel reach the same roles. Most fields go out as stored; the isOwn role is worked out
 * on each read from the user id the model was given.
 */
#include "viewmodels/chat_messages_model.h"

#include "models/qml_values.h"

QVariant ChatMessagesModel::data(const QModelIndex& index, int role) const {
    // An invalid index and a row without a record end the same way: an empty QVariant, so the
    // switch below can rely on m.
    const MessageDto* m = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!m) return {};
    switch (role) {
        case Qt::DisplayRole:
        case ContentRole:
            return m->content;
        case MessageRole:
            return QVariant::fromValue(*m);
        case IdRole:
            return m->id;
        case SenderIdRole:
            return m->senderId;
        case SenderNameRole:
            return m->senderName;
        case SenderAvatarUrlRole:
            return m->senderAvatarUrl;
        case TypeRole:
            return QVariant::fromValue(m->type);
        case SentAtRole:
            return m->sentAt;
        case IsEditedRole:
            return m->isEdited;
        case IsDeletedRole:
            return m->isDeleted;
        case IsOwnRole:
            // Without a user id nothing counts as own; otherwise a message with an empty sender id
            // would match. The setter announces no change to rows already shown, so the id belongs
            // in place before the first rows, as ChatVM's constructor does.
            return !m_userId.isEmpty() && m->senderId == m_userId;
        case SendStatusRole:
            return qmlValue(m->sendStatus);
        case ImageUrlRole:
            return qmlValue(m->imageUrl);
        case AttachmentsRole:
            return qmlList(m->attachments);
        case ReactionsRole:
            return qmlList(m->reactions);
        case ReplyToMessageIdRole:
            return qmlValue(m->replyToMessageId);
        case ReplyToSenderNameRole:
            return m->replyToSenderName;
        case ReplyToContentRole:
            return m->replyToContent;
        case CaptionRole:
            return qmlValue(m->caption);
        case PollRole:
            return qmlValue(m->poll);
        case LocationRole:
            return qmlValue(m->location);
        case ContactCardRole:
            return qmlValue(m->contactCard);
        case IsAlbumRole:
            return m->isAlbum();
        default:
            return {};
    }
}

QHash<int, QByteArray> ChatMessagesModel::roleNames() const {
    // ChatRowsModel looks up the "sentAt" entry by its text to place the day separators, so
    // renaming it takes more than a change in QML.
    return {
        {MessageRole, "message"},
        {IdRole, "messageId"},
        {SenderIdRole, "senderId"},
        {SenderNameRole, "senderName"},
        {SenderAvatarUrlRole, "senderAvatarUrl"},
        {ContentRole, "content"},
        {TypeRole, "type"},
        {SentAtRole, "sentAt"},
        {IsEditedRole, "isEdited"},
        {IsDeletedRole, "isDeleted"},
        {IsOwnRole, "isOwn"},
        {SendStatusRole, "sendStatus"},
        {ImageUrlRole, "imageUrl"},
        {AttachmentsRole, "attachments"},
        {ReactionsRole, "reactions"},
        {ReplyToMessageIdRole, "replyToMessageId"},
        {ReplyToSenderNameRole, "replyToSenderName"},
        {ReplyToContentRole, "replyToContent"},
        {CaptionRole, "caption"},
        {PollRole, "poll"},
        {LocationRole, "location"},
        {ContactCardRole, "contactCard"},
        {IsAlbumRole, "isAlbum"},
    };
}
