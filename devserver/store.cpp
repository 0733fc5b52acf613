#include "store.h"

#include <QUuid>
#include <algorithm>

namespace devserver {

Member* Conversation::member(const QString& userId) {
    for (Member& m : members)
        if (m.userId == userId) return &m;
    return nullptr;
}

const Member* Conversation::member(const QString& userId) const {
    for (const Member& m : members)
        if (m.userId == userId) return &m;
    return nullptr;
}

QStringList Conversation::memberIds() const {
    QStringList ids;
    for (const Member& m : members) ids << m.userId;
    return ids;
}

QString Store::newId(const QString& prefix) {
    return QStringLiteral("%1-%2").arg(prefix).arg(++counter_, 6, 10, QLatin1Char('0'));
}

User& Store::addUser(User user) {
    if (user.id.isEmpty()) user.id = newId(QStringLiteral("u"));
    userIndex_.insert(user.id, users_.size());
    usernameIndex_.insert(user.username.toLower(), users_.size());
    users_.append(std::move(user));
    return users_.last();
}

User* Store::user(const QString& id) {
    const auto it = userIndex_.constFind(id);
    return it == userIndex_.cend() ? nullptr : &users_[*it];
}

const User* Store::user(const QString& id) const {
    const auto it = userIndex_.constFind(id);
    return it == userIndex_.cend() ? nullptr : &users_[*it];
}

User* Store::userByUsername(const QString& username) {
    const auto it = usernameIndex_.constFind(username.toLower());
    return it == usernameIndex_.cend() ? nullptr : &users_[*it];
}

Conversation& Store::addConversation(Conversation conversation) {
    if (conversation.id.isEmpty()) conversation.id = newId(QStringLiteral("c"));
    if (!conversation.createdAt.isValid()) conversation.createdAt = clock_.now();
    const QString id = conversation.id;
    messages_[id];
    return *conversations_.insert(id, std::move(conversation));
}

Conversation* Store::conversation(const QString& id) {
    const auto it = conversations_.find(id);
    return it == conversations_.end() ? nullptr : &*it;
}

void Store::removeConversation(QString id) {
    for (const Message& m : messages_.value(id)) {
        messageIndex_.remove(m.id);
        if (!m.clientId.isEmpty()) clientIds_.remove(m.senderId + QLatin1Char('\n') + m.clientId);
    }
    messages_.remove(id);
    conversations_.remove(id);
}

QStringList Store::conversationIdsOf(const QString& userId) const {
    QStringList ids;
    for (const Conversation& c : conversations_)
        if (c.member(userId)) ids << c.id;
    return ids;
}

Conversation* Store::directBetween(const QString& a, const QString& b) {
    for (Conversation& c : conversations_)
        if (c.type == kDirect && c.members.size() == 2 && c.member(a) && c.member(b)) return &c;
    return nullptr;
}

Conversation* Store::bySource(const QString& type, const QString& code) {
    for (Conversation& c : conversations_)
        if (c.sourceType == type && c.sourceCode.compare(code, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

Message& Store::appendMessage(Message message) {
    std::deque<Message>& list = messages_[message.conversationId];
    if (message.id.isEmpty()) message.id = newId(QStringLiteral("m"));
    if (!message.sentAt.isValid()) message.sentAt = clock_.now();
    // Paging by time needs distinct, increasing times within a conversation.
    if (!list.empty() && message.sentAt <= list.back().sentAt)
        message.sentAt = list.back().sentAt.addMSecs(1);
    if (Conversation* c = conversation(message.conversationId))
        for (Member& m : c->members) m.hidden = false;
    if (!message.clientId.isEmpty())
        clientIds_.insert(message.senderId + QLatin1Char('\n') + message.clientId, message.id);
    messageIndex_.insert(message.id, {message.conversationId, qsizetype(list.size())});
    list.push_back(std::move(message));
    return list.back();
}

Message* Store::message(const QString& id) {
    const auto it = messageIndex_.constFind(id);
    if (it == messageIndex_.cend()) return nullptr;
    auto list = messages_.find(it->first);
    if (list == messages_.end() || it->second >= qsizetype(list->size())) return nullptr;
    return &(*list)[it->second];
}

const Message* Store::message(const QString& id) const {
    return const_cast<Store*>(this)->message(id);
}

const std::deque<Message>& Store::messages(const QString& conversationId) const {
    static const std::deque<Message> empty;
    const auto it = messages_.constFind(conversationId);
    return it == messages_.cend() ? empty : *it;
}

const Message* Store::lastMessage(const QString& conversationId) const {
    const std::deque<Message>& list = messages(conversationId);
    return list.empty() ? nullptr : &list.back();
}

QList<const Message*> Store::page(const QString& conversationId,
                                  const std::optional<QDateTime>& before, int pageSize) const {
    const std::deque<Message>& list = messages(conversationId);
    qsizetype end = qsizetype(list.size());
    if (before) {
        auto it =
            std::lower_bound(list.cbegin(), list.cend(), *before,
                             [](const Message& m, const QDateTime& t) { return m.sentAt < t; });
        end = it - list.cbegin();
    }
    // Newest first, as the chat server pages its history.
    QList<const Message*> out;
    for (qsizetype i = end - 1; i >= qMax<qsizetype>(0, end - pageSize); --i)
        out << &list[size_t(i)];
    return out;
}

QList<const Message*> Store::pinned(const QString& conversationId) const {
    QList<const Message*> out;
    for (const Message& m : messages(conversationId))
        if (m.pinnedAt.isValid() && !m.isDeleted) out << &m;
    std::sort(out.begin(), out.end(),
              [](const Message* a, const Message* b) { return a->pinnedAt > b->pinnedAt; });
    return out;
}

int Store::unreadCount(const Conversation& conversation, const QString& userId) const {
    const Member* me = conversation.member(userId);
    if (!me) return 0;
    int count = 0;
    const std::deque<Message>& list = messages(conversation.id);
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if (me->lastReadAt.isValid() && it->sentAt <= me->lastReadAt) break;
        if (it->senderId != userId && it->type != kSystem && !it->isDeleted) ++count;
    }
    return count;
}

Message* Store::byClientId(const QString& senderId, const QString& clientId) {
    const auto it = clientIds_.constFind(senderId + QLatin1Char('\n') + clientId);
    return it == clientIds_.cend() ? nullptr : message(*it);
}

StoredFile& Store::addFile(StoredFile file) {
    // File addresses are fetched without a bearer token, so their ids must not be guessable.
    if (file.id.isEmpty())
        file.id = QStringLiteral("f-") + QUuid::createUuid().toString(QUuid::Id128).left(20);
    if (file.size == 0) file.size = file.data.size();
    const QString id = file.id;
    return *files_.insert(id, std::move(file));
}

StoredFile* Store::file(const QString& id) {
    const auto it = files_.find(id);
    return it == files_.end() ? nullptr : &*it;
}

}  // namespace devserver
