#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "models/conversation_dto.h"
#include "models/message_dto.h"
#include "models/storage_item.h"

class ApiService;
class ConversationListVM;

// Chat messages saved into personal storage, and the way back from a saved item to its message.
namespace message_storage {

inline const QString kSavedOneText = QStringLiteral("Đã lưu vào kho cá nhân");
inline const QString kOtherErrorText = QStringLiteral("Không lưu được vào kho, vui lòng thử lại");

// A sent, live chat message with a file or a non-empty text.
bool canSaveToStorage(const MessageDto& message);
// Saving asks first when a picture or video (not a voice note) is among the files saved.
bool confirmsStorageSave(const MessageDto& message,
                         const std::optional<QString>& attachmentId = std::nullopt);

// How far a save of several messages got.
struct StorageSaveResult {
    int saved = 0;
    int total = 0;
    std::optional<QString> error;  // the failure's text; absent when all were saved

    bool ok() const { return !error; }
    // The success toast of a save of many.
    QString savedManyText() const;
    // The failure toast: the error, after "Đã lưu s/t tin nhắn - " when some were saved first.
    QString errorText() const;
};

// Saves the messages one by one in order (the attachment only, when given) and stops at the
// first failure.
QCoro::Task<StorageSaveResult> saveToStorage(ApiService& api, QList<MessageDto> messages,
                                             std::optional<QString> attachmentId = std::nullopt);

// The loaded conversation an item was saved from; the list is reloaded quietly once when the
// conversation is not in it.
QCoro::Task<std::optional<ConversationDto>> findSourceConversation(ConversationListVM& list,
                                                                   StorageItemDto item);
// A message that carries only the ids of the item's source and its creation time: a jump
// target.
MessageDto sourceMessageOf(const StorageItemDto& item);

}  // namespace message_storage
