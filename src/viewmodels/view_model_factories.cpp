#include "repositories/conversation_repository.h"
#include "repositories/message_repository.h"
#include "services/api_service.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/client_core.h"
#include "viewmodels/conversation_list_vm.h"

// One line per view model kind; the registry calls these on first use.
void registerViewModels(ClientCore& core) {
    ViewModelRegistry& r = core.viewModels();
    r.setFactory<ConversationListVM>([&core](const QString&) {
        return new ConversationListVM(core.session(), core.api(), core.hub(), core.conversations(),
                                      core.messages());
    });
    r.setFactory<ChatVM>([&core](const QString& conversationId) -> ChatVM* {
        ConversationListVM* list = core.conversationList();
        if (!list) return nullptr;
        return new ChatVM(conversationId, core.session(), core.api(), core.hub(), core.messages(),
                          *list, core.outbox());
    });
}
