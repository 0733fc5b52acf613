#pragma once

#include "models/conversation_dto.h"
#include "viewmodels/record_list_model.h"

// The rows of the conversation list for QML: one conversation per row.
class ConversationListModel : public RecordListModel<ConversationDto> {
    Q_OBJECT

public:
    enum Role {
        ConversationRole = Qt::UserRole + 1,  // the whole record
        IdRole,
        NameRole,
        AvatarUrlRole,
        TypeRole,
        LastMessageRole,  // MessageDto or null
        UnreadCountRole,
        IsLockedRole,
        IsMutedRole,
        IsPinnedRole,
        // Plain values for the rows, so that a changed row reads no whole record.
        PreviewRole,     // the last message's one-line text
        LastSentAtRole,  // the last message's time, or null
        ParticipantIdsRole,
    };

    using RecordListModel::RecordListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const ConversationDto& row) const override { return row.id; }
};
