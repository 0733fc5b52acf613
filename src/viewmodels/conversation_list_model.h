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

    // Keyboard moves through the list in its shown order: the id `step` rows from `id` (from
    // before the first row when `id` is not shown), or empty past either end unless `wrap`. With
    // `unreadOnly`, rows without unread messages are passed over.
    Q_INVOKABLE QString neighbourOf(const QString& id, int step, bool unreadOnly = false,
                                    bool wrap = false) const;

protected:
    QString keyOf(const ConversationDto& row) const override { return row.id; }
};
