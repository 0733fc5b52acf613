#include "viewmodels/conversation_list_model.h"

QVariant ConversationListModel::data(const QModelIndex& index, int role) const {
    const ConversationDto* c = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!c) return {};
    switch (role) {
        case Qt::DisplayRole:
        case NameRole:
            return c->name;
        case ConversationRole:
            return QVariant::fromValue(*c);
        case IdRole:
            return c->id;
        case AvatarUrlRole:
            return c->avatarUrl;
        case TypeRole:
            return int(c->type);
        case LastMessageRole:
            return c->lastMessage ? QVariant::fromValue(*c->lastMessage) : QVariant();
        case UnreadCountRole:
            return c->unreadCount;
        case IsLockedRole:
            return c->isLocked;
        case IsMutedRole:
            return c->isMuted();
        case IsPinnedRole:
            return c->isPinned;
        case PreviewRole:
            return c->lastMessage ? c->lastMessage->preview() : QString();
        case LastSentAtRole:
            return c->lastMessage ? QVariant(c->lastMessage->sentAt) : QVariant();
        case ParticipantIdsRole: {
            QStringList ids;
            for (const MemberDto& m : c->participants.value_or(QList<MemberDto>())) ids << m.userId;
            return ids;
        }
        default:
            return {};
    }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const {
    return {
        {ConversationRole, "conversation"},
        {IdRole, "conversationId"},
        {NameRole, "name"},
        {AvatarUrlRole, "avatarUrl"},
        {TypeRole, "type"},
        {LastMessageRole, "lastMessage"},
        {UnreadCountRole, "unreadCount"},
        {IsLockedRole, "isLocked"},
        {IsMutedRole, "isMuted"},
        {IsPinnedRole, "isPinned"},
        {PreviewRole, "preview"},
        {LastSentAtRole, "lastSentAt"},
        {ParticipantIdsRole, "participantIds"},
    };
}
