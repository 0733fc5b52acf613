// The server events of the hub and how each becomes a typed signal. An event whose arguments do
// not meet its condition is dropped without a log.
#include "services/signalr_service.h"
#include "utils/json_utils.h"

namespace {

using json_utils::toStr;

QStringList textsOf(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& element : value.toArray()) out.append(toStr(element));
    return out;
}

}  // namespace

void SignalRService::registerEvents(HubConnection* connection) {
    // Each handler acts only while its connection is the current one, and only with enough
    // arguments.
    const auto on = [this, connection](const char* target, qsizetype minArgs, auto handler) {
        connection->on(QString::fromLatin1(target),
                       [this, connection, minArgs, handler](const QJsonArray& args) {
                           if (connection != m_current || args.size() < minArgs) return;
                           handler(args);
                       });
    };

    on("ReceiveMessage", 1,
       [this](const QJsonArray& a) { emit messageReceived(MessageDto::fromJson(_toMap(a[0]))); });
    on("MessageEdited", 1,
       [this](const QJsonArray& a) { emit messageEdited(MessageDto::fromJson(_toMap(a[0]))); });
    on("MessageDeleted", 2, [this](const QJsonArray& a) {
        emit messageDeleted(MessageDeletedEvent{toStr(a[1]), toStr(a[0])});
    });
    on("PinnedMessagesChanged", 2, [this](const QJsonArray& a) {
        PinnedMessagesChangedEvent event{toStr(a[0]), {}};
        for (const QJsonValue& m : a[1].toArray())
            event.messages.append(MessageDto::fromJson(_toMap(m)));
        emit pinnedMessagesChanged(event);
    });
    on("PollUpdated", 3, [this](const QJsonArray& a) {
        emit pollUpdated(
            PollUpdatedEvent{toStr(a[0]), toStr(a[1]), PollDto::fromJson(_toMap(a[2]))});
    });
    on("UserTyping", 2, [this](const QJsonArray& a) {
        emit userTyping(TypingEvent{toStr(a[0]), toStr(a[1])});
    });
    on("UserStoppedTyping", 2, [this](const QJsonArray& a) {
        emit userStoppedTyping(TypingEvent{toStr(a[0]), toStr(a[1])});
    });
    on("ConversationCreated", 1, [this](const QJsonArray& a) {
        emit conversationCreated(ConversationDto::fromJson(_toMap(a[0])));
    });
    on("AddedToConversation", 1, [this](const QJsonArray& a) {
        emit addedToConversation(ConversationDto::fromJson(_toMap(a[0])));
    });
    on("RemovedFromConversation", 1,
       [this](const QJsonArray& a) { emit removedFromConversation(toStr(a[0])); });
    on("ConversationLockChanged", 2, [this](const QJsonArray& a) {
        emit conversationLockChanged(
            ConversationLockChangedEvent{toStr(a[0]), json_utils::toBool(a[1])});
    });
    on("ReactionUpdated", 1,
       [this](const QJsonArray& a) { emit reactionUpdated(ReactionDto::fromJson(_toMap(a[0]))); });
    on("UserOnline", 1, [this](const QJsonArray& a) { emit userOnline(toStr(a[0])); });
    on("UserOffline", 1, [this](const QJsonArray& a) { emit userOffline(toStr(a[0])); });
    on("MessagesDelivered", 3, [this](const QJsonArray& a) {
        const std::optional<QDateTime> at = json_utils::toDate(a[2]);
        if (!at) return;
        emit messagesDelivered(ReceiptEvent{*at, toStr(a[0]), textsOf(a[1])});
    });
    on("MessagesRead", 3, [this](const QJsonArray& a) {
        const std::optional<QDateTime> at = json_utils::toDate(a[2]);
        if (!at) return;
        emit messagesRead(ReceiptEvent{*at, toStr(a[0]), QStringList{toStr(a[1])}});
    });
    on("StorageItemSaved", 1, [this](const QJsonArray& a) {
        emit storageItemSaved(StorageItemDto::fromJson(_toMap(a[0])));
    });
    on("StorageItemPurged", 1,
       [this](const QJsonArray& a) { emit storageItemPurged(toStr(a[0])); });
}
