#pragma once

#include "models/message_dto.h"
#include "viewmodels/record_list_model.h"

// The messages of an open chat for QML, oldest first: one message per row.
class ChatMessagesModel : public RecordListModel<MessageDto> {
    Q_OBJECT

public:
    enum Role {
        MessageRole = Qt::UserRole + 1,  // the whole record
        IdRole,
        SenderIdRole,
        SenderNameRole,
        SenderAvatarUrlRole,
        ContentRole,
        TypeRole,
        SentAtRole,
        IsEditedRole,
        IsDeletedRole,
        IsOwnRole,
        SendStatusRole,  // MessageSendStatus, or undefined for a confirmed message
        ImageUrlRole,
        AttachmentsRole,
        ReactionsRole,
        ReplyToMessageIdRole,
        ReplyToSenderNameRole,
        ReplyToContentRole,
        CaptionRole,
        PollRole,
        LocationRole,
        ContactCardRole,
        IsAlbumRole,
    };

    using RecordListModel::RecordListModel;

    // Whose messages count as own (the signed-in user).
    void setCurrentUserId(const QString& userId) { m_userId = userId; }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const MessageDto& row) const override { return row.id; }

private:
    QString m_userId;
};
