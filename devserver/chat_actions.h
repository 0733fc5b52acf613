#pragma once

#include <QString>
#include <QStringList>

#include "store.h"

namespace devserver {

struct ServerState;

// Changes that REST routes and hub methods share, each with the events it causes.

// Stores the message, sends "ReceiveMessage" to every connection of every member (the
// sender's included) and records delivery to the members who are online.
Message& postMessage(ServerState& state, Message message);
Message& postSystemMessage(ServerState& state, const Conversation& conversation,
                           const QString& actorId, const QString& text);
void announceEdited(ServerState& state, const Message& message);
void announcePinned(ServerState& state, const QString& conversationId);
// Sends the conversation, as each receiver sees it, under `target` ("ConversationCreated" or
// "AddedToConversation"); to all members when `userIds` is empty.
void announceConversation(ServerState& state, const Conversation& conversation,
                          const QString& target, QStringList userIds = {});

}  // namespace devserver
