#include "viewmodels/message_search_model.h"

#include <QHash>

QList<MessageSearchRow> MessageSearchModel::rowsOf(
    const QList<MessageDto>& newestFirst, const std::function<QString(const QString&)>& name) {
    QStringList order;
    QHash<QString, QList<MessageDto>> groups;
    for (const MessageDto& m : newestFirst) {
        auto it = groups.find(m.conversationId);
        if (it == groups.end()) {
            order.append(m.conversationId);
            it = groups.insert(m.conversationId, {});
        }
        it->append(m);
    }
    QList<MessageSearchRow> rows;
    for (const QString& id : std::as_const(order)) {
        const QList<MessageDto>& hits = groups[id];
        const QString shown = name ? name(id) : QString();
        rows.append({true, id, shown, MessageDto{}, int(hits.size())});
        for (const MessageDto& m : hits) rows.append({false, id, shown, m, 0});
    }
    return rows;
}

QString MessageSearchModel::keyOf(const MessageSearchRow& row) const {
    return row.isHeading ? QStringLiteral("c:") + row.conversationId
                         : QStringLiteral("m:") + row.message.id;
}

QVariant MessageSearchModel::data(const QModelIndex& index, int role) const {
    const MessageSearchRow* row = rowAt(index.row());
    if (!row) return {};
    const MessageDto& m = row->message;
    switch (role) {
        case IsHeadingRole:
            return row->isHeading;
        case ConversationIdRole:
            return row->conversationId;
        case ConversationNameRole:
            return row->conversationName;
        case MessageRole:
            return row->isHeading ? QVariant() : QVariant::fromValue(m);
        case MessageIdRole:
            return m.id;
        case SenderNameRole:
            return m.senderName;
        case SenderAvatarUrlRole:
            return m.senderAvatarUrl;
        case SentAtRole:
            return m.sentAt;
        case TextRole: {
            // A file message's text is often its file name, shown on its own line already.
            bool nameOnly = false;
            for (const AttachmentDto& a : m.attachments)
                nameOnly = nameOnly || a.fileName == m.content;
            QString text = nameOnly ? QString() : m.content;
            if (m.caption) text = text.isEmpty() ? *m.caption : text + u'\n' + *m.caption;
            return text;
        }
        case FileNamesRole: {
            QStringList names;
            for (const AttachmentDto& a : m.attachments) names.append(a.fileName);
            return names.join(u'\n');
        }
        case HitsRole:
            return row->hits;
        default:
            return {};
    }
}

QHash<int, QByteArray> MessageSearchModel::roleNames() const {
    return {{IsHeadingRole, "isHeading"},
            {ConversationIdRole, "conversationId"},
            {ConversationNameRole, "conversationName"},
            {MessageRole, "message"},
            {MessageIdRole, "messageId"},
            {SenderNameRole, "senderName"},
            {SenderAvatarUrlRole, "senderAvatarUrl"},
            {SentAtRole, "sentAt"},
            {TextRole, "text"},
            {FileNamesRole, "fileNames"},
            {HitsRole, "hits"}};
}
