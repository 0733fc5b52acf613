#include "viewmodels/message_forwarding.h"

#include "models/message_requests.h"
#include "services/signalr_service.h"

namespace message_forwarding {

namespace {

QCoro::Task<bool> sendNote(SignalRService& hub, QString targetId, QString note) {
    if (note.isEmpty()) co_return true;
    const SendMessageRequest request = SendMessageRequest::text(targetId, note);
    const bool ok = co_await hub.sendMessage(request);
    co_return ok;
}

SendMessageRequest resent(const MessageDto& m, const QString& targetId) {
    if (m.contactCard)
        return SendMessageRequest::contact(targetId, m.contactCard->displayName,
                                           m.contactCard->userId);
    if (m.location) return SendMessageRequest::location(targetId, *m.location);
    return SendMessageRequest::text(targetId, m.content);
}

}  // namespace

QCoro::Task<bool> forwardMessage(SignalRService& hub, MessageDto message, QString targetId,
                                 QString note) {
    if (!message.attachments.isEmpty() && !message.attachments.first().durationMs) {
        const std::optional<QString> caption = note.isEmpty() ? message.caption : note;
        const bool ok = co_await hub.notifyFilesUploaded(targetId, message.attachments, caption);
        co_return ok;
    }
    bool ok = false;
    if (message.attachments.isEmpty()) {
        const SendMessageRequest request = resent(message, targetId);
        ok = co_await hub.sendMessage(request);
    } else {
        ok = co_await hub.notifyFileUploaded(targetId, message.attachments.first());
    }
    if (!ok) co_return false;
    const bool noted = co_await sendNote(hub, targetId, note);
    co_return noted;
}

QCoro::Task<bool> forwardMessages(SignalRService& hub, QList<MessageDto> messages, QString targetId,
                                  QString note) {
    for (const MessageDto& m : messages) {
        const bool ok = co_await forwardMessage(hub, m, targetId, QString());
        if (!ok) co_return false;
    }
    const bool noted = co_await sendNote(hub, targetId, note);
    co_return noted;
}

QCoro::Task<bool> forwardLibraryItems(SignalRService& hub, QList<LibraryItem> items,
                                      QString targetId, QString note) {
    bool anyLink = false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const LibraryItem& item = items[i];
        const std::optional<QString> caption = !note.isEmpty() && i == items.size() - 1
                                                   ? std::optional<QString>(note)
                                                   : item.message.caption;
        bool ok = false;
        if (item.url) {
            anyLink = true;
            const SendMessageRequest request = SendMessageRequest::text(targetId, *item.url);
            ok = co_await hub.sendMessage(request);
        } else if (const auto attachment = item.message.attachment()) {
            ok = co_await hub.notifyFileUploaded(targetId, *attachment, caption);
        }
        if (!ok) co_return false;
    }
    if (!anyLink) co_return true;
    const bool noted = co_await sendNote(hub, targetId, note);
    co_return noted;
}

}  // namespace message_forwarding
