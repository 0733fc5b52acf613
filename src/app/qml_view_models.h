#pragma once

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include "platform/startup_settings.h"
#include "viewmodels/chat_messages_model.h"
#include "viewmodels/chat_rows_model.h"
#include "viewmodels/chat_settings_vm.h"
#include "viewmodels/chat_view_shared.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/contact_list_model.h"
#include "viewmodels/contacts_vm.h"
#include "viewmodels/conversation_list_model.h"
#include "viewmodels/conversation_list_vm.h"
#include "viewmodels/conversation_picker_vm.h"
#include "viewmodels/credential_store_vm.h"
#include "viewmodels/current_user_vm.h"
#include "viewmodels/delivery_line.h"
#include "viewmodels/desktop_home_vm.h"
#include "viewmodels/drafts_vm.h"
#include "viewmodels/library_vm.h"
#include "viewmodels/message_search_model.h"
#include "viewmodels/message_search_vm.h"
#include "viewmodels/message_selection_vm.h"
#include "viewmodels/notification_settings_vm.h"
#include "viewmodels/online_users_vm.h"
#include "viewmodels/outbox_vm.h"
#include "viewmodels/pending_share_vm.h"
#include "viewmodels/proxy_login_vm.h"
#include "viewmodels/quiet_hours_vm.h"
#include "viewmodels/receipts_vm.h"
#include "viewmodels/reveal_message_vm.h"
#include "viewmodels/selected_conversation_vm.h"
#include "viewmodels/storage_items_model.h"
#include "viewmodels/storage_overview_vm.h"
#include "viewmodels/storage_vm.h"
#include "viewmodels/view_model_registry.h"

// View models reach QML as types it can name but never create: screens get them from AppContext.
#define KORVI_QML_VIEW_MODEL(Type)                          \
    struct Type##Foreign {                                  \
        Q_GADGET                                            \
        QML_FOREIGN(Type)                                   \
        QML_NAMED_ELEMENT(Type)                             \
        QML_UNCREATABLE("View models come from AppContext") \
    };

KORVI_QML_VIEW_MODEL(ConversationListVM)
KORVI_QML_VIEW_MODEL(CredentialStoreVM)
KORVI_QML_VIEW_MODEL(ProxyLoginVM)
KORVI_QML_VIEW_MODEL(ConversationPickerVM)
KORVI_QML_VIEW_MODEL(ConversationListModel)
KORVI_QML_VIEW_MODEL(ViewModelRegistry)
KORVI_QML_VIEW_MODEL(OutboxVM)
KORVI_QML_VIEW_MODEL(DraftsVM)
KORVI_QML_VIEW_MODEL(ReceiptsVM)
KORVI_QML_VIEW_MODEL(OnlineUsersVM)
KORVI_QML_VIEW_MODEL(ContactsVM)
KORVI_QML_VIEW_MODEL(ContactListModel)
KORVI_QML_VIEW_MODEL(CurrentUserVM)
KORVI_QML_VIEW_MODEL(ChatSettingsVM)
KORVI_QML_VIEW_MODEL(NotificationSettingsVM)
KORVI_QML_VIEW_MODEL(QuietHoursVM)
KORVI_QML_VIEW_MODEL(StartupSettings)
KORVI_QML_VIEW_MODEL(PendingShareVM)
KORVI_QML_VIEW_MODEL(MessageSelectionVM)
KORVI_QML_VIEW_MODEL(MessageSearchVM)
KORVI_QML_VIEW_MODEL(MessageSearchModel)
KORVI_QML_VIEW_MODEL(SelectedConversationVM)
KORVI_QML_VIEW_MODEL(RevealMessageVM)
KORVI_QML_VIEW_MODEL(DesktopHomeVM)
KORVI_QML_VIEW_MODEL(ChatVM)
KORVI_QML_VIEW_MODEL(ChatMessagesModel)
KORVI_QML_VIEW_MODEL(StorageVM)
KORVI_QML_VIEW_MODEL(StorageItemsModel)
KORVI_QML_VIEW_MODEL(LibraryVM)
KORVI_QML_VIEW_MODEL(LibraryGroupsModel)
KORVI_QML_VIEW_MODEL(StorageOverviewVM)

#undef KORVI_QML_VIEW_MODEL

// Per-screen helpers that a chat screen makes for itself.
struct ChatRowsModelForeign {
    // Without QML_UNCREATABLE a screen can declare one as an element, and it then lives and dies
    // with that screen. This needs a constructor that works without arguments.
    Q_GADGET
    QML_FOREIGN(ChatRowsModel)
    QML_NAMED_ELEMENT(ChatRowsModel)
};
// Creatable from QML for the same reason, and under the same condition on its constructor.
struct ChatViewSharedForeign {
    Q_GADGET
    QML_FOREIGN(ChatViewShared)
    QML_NAMED_ELEMENT(ChatViewShared)
};

// Registered as a value type, hence the lower-case name: QML handles copies of it, with no object
// identity or ownership to look after.
struct DeliveryLineForeign {
    Q_GADGET
    QML_FOREIGN(DeliveryLine)
    QML_VALUE_TYPE(deliveryLine)
};
