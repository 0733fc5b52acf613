#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "models/message_dto.h"

class LocalDatabase;
class MessageRepository;

// What to look for across every cached conversation. Empty fields do not filter.
struct MessageSearchQuery {
    QString text;
    QString senderId;
    QString conversationId;
    bool filesOnly = false;
    QDateTime from;   // inclusive
    QDateTime until;  // exclusive
    int limit = 200;
};

struct MessageSender {
    QString id;
    QString name;
    bool operator==(const MessageSender&) const = default;
};

// Reads the full-text index of the encrypted cache. Cache failures give empty answers.
class MessageSearchRepository : public QObject {
    Q_OBJECT

public:
    MessageSearchRepository(LocalDatabase& database, MessageRepository& messages,
                            QObject* parent = nullptr);

    // Whether the query asks for anything (words, a person, files or one conversation).
    static bool isSearch(const MessageSearchQuery& query);
    // The matching messages, newest first, after every queued cache write has landed.
    QCoro::Task<QList<MessageDto>> search(MessageSearchQuery query);
    // The people who sent the cached messages, the most recent first.
    QCoro::Task<QList<MessageSender>> senders(int limit = 200);
    // The time of the oldest cached message of a conversation, or nothing.
    QCoro::Task<std::optional<QDateTime>> oldestCached(QString conversationId);

private:
    QPointer<LocalDatabase> m_database;
    QPointer<MessageRepository> m_messages;
};
