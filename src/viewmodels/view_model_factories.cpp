#include <QPointer>

#include "models/chat_settings_dto.h"
#include "repositories/conversation_repository.h"
#include "repositories/message_repository.h"
#include "services/api_service.h"
#include "services/app_lock.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "viewmodels/app_lock_vm.h"
#include "viewmodels/chat_settings_vm.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/client_core.h"
#include "viewmodels/contacts_vm.h"
#include "viewmodels/conversation_info_vm.h"
#include "viewmodels/conversation_list_vm.h"
#include "viewmodels/conversation_picker_vm.h"
#include "viewmodels/current_user_vm.h"
#include "viewmodels/library_vm.h"
#include "viewmodels/message_search_vm.h"
#include "viewmodels/message_selection_vm.h"
#include "viewmodels/notification_settings_vm.h"
#include "viewmodels/online_users_vm.h"
#include "viewmodels/quiet_hours_vm.h"
#include "viewmodels/receipts_vm.h"
#include "viewmodels/reveal_message_vm.h"
#include "viewmodels/selected_conversation_vm.h"
#include "viewmodels/signalr_connected_vm.h"
#include "viewmodels/storage_overview_vm.h"
#include "viewmodels/storage_vm.h"

// One line per view model kind; the registry calls these on first use. Keyed kinds take the
// conversation id; the others are made once (key "").
void registerViewModels(ClientCore& core) {
    ViewModelRegistry& r = core.viewModels();
    r.setFactory<ConversationListVM>([&core](const QString&) {
        return new ConversationListVM(core.session(), core.api(), core.hub(), core.conversations(),
                                      core.messages());
    });
    r.setFactory<ReceiptsVM>([&core](const QString& conversationId) {
        return new ReceiptsVM(conversationId, core.session(), core.api(), core.hub());
    });
    r.setFactory<OnlineUsersVM>(
        [&core](const QString&) { return new OnlineUsersVM(core.api(), core.hub()); });
    r.setFactory<ContactsVM>(
        [&core](const QString&) { return new ContactsVM(core.api(), core.conversationList()); });
    r.setFactory<CurrentUserVM>([&core](const QString&) {
        // The facilities are looked up at each use: the interface may supply them later.
        return new CurrentUserVM(
            core.session(), core.api(),
            [&core](QString source) -> QCoro::Task<std::optional<QString>> {
                const ClientCore::ImagePicker picker = core.imagePicker();
                if (!picker) co_return std::nullopt;
                std::optional<QString> path = co_await picker(source);
                co_return path;
            },
            [&core](QString url) {
                if (core.imageCacheEvictor()) core.imageCacheEvictor()(url);
            });
    });
    r.setFactory<ChatSettingsVM>(
        [&core](const QString&) { return new ChatSettingsVM(core.api(), core.hub()); });
    r.setFactory<AppLockVM>([&core](const QString&) { return new AppLockVM(core.appLock()); });
    r.setFactory<NotificationSettingsVM>(
        [&core](const QString&) { return new NotificationSettingsVM(core.preferences()); });
    r.setFactory<QuietHoursVM>(
        [&core](const QString&) { return new QuietHoursVM(core.preferences()); });
    r.setFactory<MessageSelectionVM>([&core](const QString&) {
        QPointer<ChatSettingsVM> settings = core.chatSettings();
        return new MessageSelectionVM([settings] {
            return settings ? settings->selectionLimit() : ChatSettingsDto::kDefaultSelectionLimit;
        });
    });
    r.setFactory<ConversationInfoVM>([&core](const QString& conversationId) -> ConversationInfoVM* {
        ConversationListVM* list = core.conversationList();
        if (!list) return nullptr;
        return new ConversationInfoVM(conversationId, core.session(), core.api(), core.hub(),
                                      *list);
    });
    r.setFactory<SelectedConversationVM>(
        [](const QString&) { return new SelectedConversationVM(); });
    r.setFactory<MessageSearchVM>([&core](const QString&) -> MessageSearchVM* {
        ConversationListVM* list = core.conversationList();
        if (!list) return nullptr;
        return new MessageSearchVM(core.session(), core.database(), core.messages(), *list,
                                   core.outbox(), &core.hubConnected());
    });
    r.setFactory<RevealMessageVM>([](const QString&) { return new RevealMessageVM(); });
    // Keyed by the opening of the dialog, so that each opening starts afresh.
    r.setFactory<ConversationPickerVM>([&core](const QString&) -> ConversationPickerVM* {
        ConversationListVM* list = core.conversationList();
        if (!list) return nullptr;
        return new ConversationPickerVM(core.session(), core.api(), core.hub(), *list);
    });
    r.setFactory<StorageVM>([&core](const QString&) {
        // The storage screens keep their item selection under the empty key.
        return new StorageVM(core.session(), core.api(), core.hub(), [&core] {
            if (auto* selection = core.viewModels().find<MessageSelectionVM>()) selection->clear();
        });
    });
    r.setFactory<StorageOverviewVM>(
        [&core](const QString&) { return new StorageOverviewVM(core.api(), core.hub()); });
    // Keyed by conversation, kind and preview flag (LibraryVM::keyOf).
    r.setFactory<LibraryVM>([&core](const QString& key) -> LibraryVM* {
        const auto parsed = LibraryVM::parseKey(key);
        if (!parsed) return nullptr;
        core.chatSettings();  // the selection limit of the full library
        return new LibraryVM(parsed->conversationId, parsed->kind, parsed->preview, core.api(),
                             core.hub());
    });
    r.setFactory<ChatVM>([&core](const QString& conversationId) -> ChatVM* {
        ConversationListVM* list = core.conversationList();
        if (!list) return nullptr;
        core.chatSettings();  // loaded once the hub is connected; the selection limit needs them
        return new ChatVM(conversationId, core.session(), core.api(), core.hub(), core.messages(),
                          *list, core.outbox());
    });
}
