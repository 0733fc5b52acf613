#include "repositories/conversation_repository.h"
#include "repositories/message_repository.h"
#include "services/api_service.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "viewmodels/client_core.h"
#include "viewmodels/conversation_list_vm.h"

// One line per view model kind; the registry calls these on first use.
void registerViewModels(ClientCore& core) {
    ViewModelRegistry& r = core.viewModels();
    r.setFactory<ConversationListVM>([&core](const QString&) {
        return new ConversationListVM(core.session(), core.api(), core.hub(), core.conversations(),
                                      core.messages());
    });
}
