#include "app/message_tools.h"

#include <QPointer>

#include "app/app_context.h"
#include "services/signalr_service.h"
#include "viewmodels/message_forwarding.h"
#include "viewmodels/message_storage.h"
#include "viewmodels/picker_preview.h"

namespace {

QList<MessageDto> messagesOf(const QVariantList& values) {
    QList<MessageDto> out;
    for (const QVariant& v : values)
        if (v.canConvert<MessageDto>()) out << v.value<MessageDto>();
    return out;
}

std::optional<QString> idOf(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    const QString id = value.toString();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

QCoro::Task<bool> notSent() {
    co_return false;
}

}  // namespace

QCoro::QmlTask MessageTools::forwardMessage(const QVariant& message, const QString& targetId,
                                            const QString& note) {
    AppContext* context = AppContext::instance();
    if (!context || !message.canConvert<MessageDto>()) return notSent();
    return message_forwarding::forwardMessage(*context->signalR(), message.value<MessageDto>(),
                                              targetId, note);
}

QCoro::QmlTask MessageTools::forwardMessages(const QVariantList& messages, const QString& targetId,
                                             const QString& note) {
    AppContext* context = AppContext::instance();
    if (!context) return notSent();
    return message_forwarding::forwardMessages(*context->signalR(), messagesOf(messages), targetId,
                                               note);
}

QCoro::QmlTask MessageTools::forwardLibraryItems(const QVariantList& items, const QString& targetId,
                                                 const QString& note) {
    AppContext* context = AppContext::instance();
    if (!context) return notSent();
    QList<LibraryItem> list;
    for (const QVariant& v : items)
        if (v.canConvert<LibraryItem>()) list << v.value<LibraryItem>();
    return message_forwarding::forwardLibraryItems(*context->signalR(), list, targetId, note);
}

bool MessageTools::canSaveToStorage(const QVariant& message) const {
    return message.canConvert<MessageDto>() &&
           message_storage::canSaveToStorage(message.value<MessageDto>());
}

bool MessageTools::confirmsStorageSave(const QVariant& message,
                                       const QVariant& attachmentId) const {
    return message.canConvert<MessageDto>() &&
           message_storage::confirmsStorageSave(message.value<MessageDto>(), idOf(attachmentId));
}

QCoro::QmlTask MessageTools::saveToStorage(const QVariantList& messages,
                                           const QVariant& attachmentId) {
    AppContext* context = AppContext::instance();
    const QList<MessageDto> list = messagesOf(messages);
    const std::optional<QString> attachment = idOf(attachmentId);
    return [](AppContext* context, QList<MessageDto> list,
              std::optional<QString> attachment) -> QCoro::Task<QVariantMap> {
        message_storage::StorageSaveResult result;
        result.total = int(list.size());
        if (context)
            result = co_await message_storage::saveToStorage(*context->api(), list, attachment);
        else
            result.error = message_storage::kOtherErrorText;
        co_return QVariantMap{
            {QStringLiteral("ok"), result.ok()},
            {QStringLiteral("saved"), result.saved},
            {QStringLiteral("total"), result.total},
            {QStringLiteral("error"), result.ok() ? QString() : result.errorText()},
            {QStringLiteral("savedManyText"), result.savedManyText()}};
    }(context, list, attachment);
}

QCoro::QmlTask MessageTools::findSourceConversation(const QVariant& storageItem) {
    AppContext* context = AppContext::instance();
    ConversationListVM* list = context ? context->conversationList() : nullptr;
    const StorageItemDto item = storageItem.value<StorageItemDto>();
    return [](QPointer<ConversationListVM> list, StorageItemDto item) -> QCoro::Task<QVariant> {
        if (!list) co_return QVariant();
        const auto found = co_await message_storage::findSourceConversation(*list, item);
        co_return found ? QVariant::fromValue(*found) : QVariant();
    }(list, item);
}

QVariant MessageTools::sourceMessageOf(const QVariant& storageItem) const {
    return QVariant::fromValue(
        message_storage::sourceMessageOf(storageItem.value<StorageItemDto>()));
}

QVariantMap MessageTools::previewOfMessages(const QVariantList& messages) const {
    return PickerPreview::ofMessages(messagesOf(messages)).toVariant();
}

QVariantMap MessageTools::previewOfSelection(const QVariantList& messages) const {
    return PickerPreview::ofSelection(messagesOf(messages)).toVariant();
}

QVariantMap MessageTools::previewOfLinks(const QStringList& links) const {
    return PickerPreview::ofLinks(links).toVariant();
}
