#pragma once

#include <QList>
#include <QObject>

#include "models/message_dto.h"
#include "viewmodels/record_list_model.h"

// One row of the results across conversations: a conversation's heading, or a message under it.
struct MessageSearchRow {
    bool isHeading = false;
    QString conversationId;
    QString conversationName;
    MessageDto message;  // messages only
    int hits = 0;        // headings: the messages below them
    bool operator==(const MessageSearchRow&) const = default;
};

// The results grouped by conversation: the conversation with the newest match first, and each
// conversation's matches newest first under its heading.
class MessageSearchModel : public RecordListModel<MessageSearchRow> {
    Q_OBJECT

public:
    enum Role {
        IsHeadingRole = Qt::UserRole + 1,
        ConversationIdRole,
        ConversationNameRole,
        MessageRole,  // the whole MessageDto; null on headings
        MessageIdRole,
        SenderNameRole,
        SenderAvatarUrlRole,
        SentAtRole,
        TextRole,       // text and caption as shown
        FileNamesRole,  // attachment names, one a line
        HitsRole,
    };

    using RecordListModel::RecordListModel;

    // `name` gives a conversation's shown name.
    static QList<MessageSearchRow> rowsOf(const QList<MessageDto>& newestFirst,
                                          const std::function<QString(const QString&)>& name);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const MessageSearchRow& row) const override;
};
