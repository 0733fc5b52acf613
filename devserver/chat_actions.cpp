#include "chat_actions.h"

#include <QJsonArray>

#include "hub.h"
#include "json_views.h"
#include "server_state.h"

namespace devserver {

Message& postMessage(ServerState& state, Message message) {
    Store& store = state.store;
    Message& stored = store.appendMessage(std::move(message));
    Conversation* c = store.conversation(stored.conversationId);
    if (!c) return stored;
    // Writing in a conversation means having read it.
    if (Member* sender = c->member(stored.senderId); sender && stored.type != kSystem) {
        sender->lastReadAt = stored.sentAt;
        sender->lastDeliveredAt = stored.sentAt;
    }
    if (!state.hub) return stored;
    const QStringList members = c->memberIds();
    const QString base = state.baseUrl;
    state.hub->sendEach(members, QStringLiteral("ReceiveMessage"), [&](const QString& viewer) {
        return QJsonArray{messageJson(store, stored, viewer, base)};
    });
    QJsonArray delivered;
    const QDateTime now = state.clock.now();
    for (Member& m : c->members) {
        if (m.userId == stored.senderId || !state.hub->isOnline(m.userId)) continue;
        m.lastDeliveredAt = qMax(now, stored.sentAt);
        delivered.append(m.userId);
    }
    if (!delivered.isEmpty())
        state.hub->send(members, QStringLiteral("MessagesDelivered"),
                        {c->id, delivered, isoTime(qMax(now, stored.sentAt))});
    return stored;
}

Message& postSystemMessage(ServerState& state, const Conversation& conversation,
                           const QString& actorId, const QString& text) {
    Message m;
    m.conversationId = conversation.id;
    m.senderId = actorId;
    m.type = kSystem;
    m.content = text;
    return postMessage(state, std::move(m));
}

void announceEdited(ServerState& state, const Message& message) {
    const Conversation* c = state.store.conversation(message.conversationId);
    if (!c || !state.hub) return;
    state.hub->sendEach(
        c->memberIds(), QStringLiteral("MessageEdited"), [&](const QString& viewer) {
            return QJsonArray{messageJson(state.store, message, viewer, state.baseUrl)};
        });
}

void announcePinned(ServerState& state, const QString& conversationId) {
    const Conversation* c = state.store.conversation(conversationId);
    if (!c || !state.hub) return;
    const auto pinned = state.store.pinned(conversationId);
    state.hub->sendEach(
        c->memberIds(), QStringLiteral("PinnedMessagesChanged"), [&](const QString& viewer) {
            return QJsonArray{conversationId,
                              messagesJson(state.store, pinned, viewer, state.baseUrl)};
        });
}

void announceConversation(ServerState& state, const Conversation& conversation,
                          const QString& target, QStringList userIds) {
    if (!state.hub) return;
    if (userIds.isEmpty()) userIds = conversation.memberIds();
    state.hub->sendEach(userIds, target, [&](const QString& viewer) {
        return QJsonArray{conversationJson(state.store, conversation, viewer, state.baseUrl)};
    });
}

}  // namespace devserver
