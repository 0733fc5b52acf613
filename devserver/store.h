#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

#include "server_clock.h"

namespace devserver {

// Message kinds and conversation kinds travel as these numbers.
enum MessageKind {
    kText = 0,
    kImage = 1,
    kFile = 2,
    kSystem = 3,
    kContact = 4,
    kLocation = 5,
    kPoll = 6
};
enum ConversationKind { kDirect = 0, kGroup = 1 };

struct User {
    QString id;
    QString username;
    QString displayName;
    QString email;
    QString department;
    QString division;
    QString password;
    bool hasAvatar = true;  // a generated picture unless removed
    QString avatarFileId;   // uploaded picture; the generated one when empty
    int avatarVersion = 1;
};

struct Attachment {
    QString id;
    QString fileName;
    QString contentType;
    QString url;  // absolute, or relative to the server's base URL
    qint64 sizeBytes = 0;
    std::optional<qint64> durationMs;
    QString waveform;
};

struct PollOption {
    QString id;
    QString text;
    QStringList voterIds;
};

struct Poll {
    QString question;
    bool allowMultiple = false;
    bool isClosed = false;
    QList<PollOption> options;
};

struct Reaction {
    QString userId;
    QString emoji;
};

struct Edit {
    QString content;
    QDateTime editedAt;
};

struct Message {
    QString id;
    QString conversationId;
    QString senderId;
    QString content;
    int type = kText;
    QDateTime sentAt;
    bool isEdited = false;
    bool isDeleted = false;
    QList<Attachment> attachments;
    QList<Reaction> reactions;  // one per user, in the order they first reacted
    QString replyToMessageId;   // empty when not a reply
    std::optional<QString> payload;
    std::optional<Poll> poll;
    QString clientId;
    QList<Edit> edits;  // earlier versions, oldest first
    QDateTime editedAt;
    QDateTime pinnedAt;  // valid while pinned
    QString pinnedBy;
};

struct Member {
    Member() = default;
    explicit Member(QString id, bool admin = false, bool founder = false)
        : userId(std::move(id)), isAdmin(admin || founder), isFounder(founder) {}

    QString userId;
    bool isAdmin = false;
    bool isFounder = false;
    QDateTime lastDeliveredAt;
    QDateTime lastReadAt;
    QDateTime muteEndsAt;
    bool isPinned = false;
    bool hidden = false;
};

struct Conversation {
    QString id;
    int type = kGroup;
    QString name;
    QString avatarFileId;  // group picture; none when empty
    int avatarVersion = 0;
    bool isLocked = false;
    QList<Member> members;
    QString sourceType;
    QString sourceCode;
    QDateTime createdAt;

    Member* member(const QString& userId);
    const Member* member(const QString& userId) const;
    QStringList memberIds() const;
};

struct StoredFile {
    QString id;
    QString fileName;
    QString contentType;
    QByteArray data;  // kept in memory unless diskPath is set
    QString diskPath;
    QByteArray thumbnail;  // PNG; empty when the file has none
    qint64 size = 0;
};

struct SourceType {
    QString code;
    QString name;
};

// The server's whole data set, in memory.
class Store {
public:
    explicit Store(ServerClock& clock) : clock_(clock) {}

    QString newId(const QString& prefix);
    ServerClock& clock() { return clock_; }

    // Users, in directory order.
    User& addUser(User user);
    User* user(const QString& id);
    const User* user(const QString& id) const;
    User* userByUsername(const QString& username);
    const QList<User>& users() const { return users_; }

    Conversation& addConversation(Conversation conversation);
    Conversation* conversation(const QString& id);
    void removeConversation(QString id);  // by value: callers pass ids held by the conversation
    QStringList conversationIdsOf(const QString& userId) const;
    const QHash<QString, Conversation>& conversations() const { return conversations_; }
    Conversation* directBetween(const QString& a, const QString& b);
    Conversation* bySource(const QString& type, const QString& code);

    // Appends a message; fills id and sentAt (strictly increasing per conversation) when empty
    // and shows the conversation again to members who had hidden it.
    Message& appendMessage(Message message);
    Message* message(const QString& id);
    const Message* message(const QString& id) const;
    // A deque keeps references to stored messages valid while others are appended.
    const std::deque<Message>& messages(const QString& conversationId) const;
    const Message* lastMessage(const QString& conversationId) const;
    // The newest `pageSize` messages sent before `before` (all when absent), oldest first.
    QList<const Message*> page(const QString& conversationId,
                               const std::optional<QDateTime>& before, int pageSize) const;
    QList<const Message*> pinned(const QString& conversationId) const;
    int unreadCount(const Conversation& conversation, const QString& userId) const;
    // Finds a message sent by `senderId` with this client id.
    Message* byClientId(const QString& senderId, const QString& clientId);

    StoredFile& addFile(StoredFile file);
    StoredFile* file(const QString& id);

    int deleteTimeLimitMinutes = 0;
    int selectionLimit = 20;
    QList<SourceType> sourceTypes;

private:
    ServerClock& clock_;
    quint64 counter_ = 0;
    QList<User> users_;
    QHash<QString, qsizetype> userIndex_;
    QHash<QString, qsizetype> usernameIndex_;
    QHash<QString, Conversation> conversations_;
    QHash<QString, std::deque<Message>> messages_;
    QHash<QString, QPair<QString, qsizetype>> messageIndex_;  // id → (conversation, position)
    QHash<QString, QString> clientIds_;  // sender + '\n' + client id → message id
    QHash<QString, StoredFile> files_;
};

}  // namespace devserver
