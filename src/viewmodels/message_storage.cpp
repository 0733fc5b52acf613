#include "viewmodels/message_storage.h"

#include <QPointer>

#include "services/api_exception.h"
#include "services/api_service.h"
#include "utils/log_categories.h"
#include "viewmodels/conversation_list_vm.h"

namespace message_storage {

bool canSaveToStorage(const MessageDto& m) {
    if (m.conversationId.isEmpty() || m.isDeleted || m.type == MessageType::System || m.sendStatus)
        return false;
    return !m.attachments.isEmpty() || (m.type == MessageType::Text && !m.content.isEmpty());
}

bool confirmsStorageSave(const MessageDto& m, const std::optional<QString>& attachmentId) {
    for (const AttachmentDto& a : m.attachments) {
        if (attachmentId && a.id != *attachmentId) continue;
        const QString type = a.contentType.toLower();
        const bool visual =
            type.startsWith(QLatin1String("image/")) || type.startsWith(QLatin1String("video/"));
        if (visual && !a.durationMs) return true;
    }
    return false;
}

QString StorageSaveResult::savedManyText() const {
    return QStringLiteral("Đã lưu %1 tin nhắn vào kho cá nhân").arg(total);
}

QString StorageSaveResult::errorText() const {
    const QString text = error.value_or(QString());
    if (saved == 0) return text;
    return QStringLiteral("Đã lưu %1/%2 tin nhắn - ").arg(saved).arg(total) + text;
}

QCoro::Task<StorageSaveResult> saveToStorage(ApiService& api, QList<MessageDto> messages,
                                             std::optional<QString> attachmentId) {
    StorageSaveResult result;
    result.total = int(messages.size());
    for (const MessageDto& m : messages) {
        try {
            co_await api.saveMessageToStorage(m.id, attachmentId);
        } catch (const ApiException& e) {
            qCWarning(lcStorage) << "Save to storage error" << e.message();
            result.error = e.message();
        } catch (const std::exception& e) {
            qCWarning(lcStorage) << "Save to storage error" << e.what();
            result.error = kOtherErrorText;
        }
        if (result.error) break;
        ++result.saved;
    }
    co_return result;
}

QCoro::Task<std::optional<ConversationDto>> findSourceConversation(ConversationListVM& list,
                                                                   StorageItemDto item) {
    if (!item.sourceConversationId || item.sourceConversationId->isEmpty()) co_return std::nullopt;
    const QString id = *item.sourceConversationId;
    if (auto found = list.find(id)) co_return found;
    QPointer<ConversationListVM> alive(&list);
    co_await list.loadConversations(true);
    if (!alive) co_return std::nullopt;
    co_return list.find(id);
}

MessageDto sourceMessageOf(const StorageItemDto& item) {
    MessageDto m;
    m.id = item.sourceMessageId.value_or(QString());
    m.conversationId = item.sourceConversationId.value_or(QString());
    m.sentAt = item.createdAt;
    return m;
}

}  // namespace message_storage
