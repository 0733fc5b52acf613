#pragma once

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include "viewmodels/conversation_list_model.h"
#include "viewmodels/conversation_list_vm.h"
#include "viewmodels/drafts_vm.h"
#include "viewmodels/outbox_vm.h"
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
KORVI_QML_VIEW_MODEL(ConversationListModel)
KORVI_QML_VIEW_MODEL(ViewModelRegistry)
KORVI_QML_VIEW_MODEL(OutboxVM)
KORVI_QML_VIEW_MODEL(DraftsVM)

#undef KORVI_QML_VIEW_MODEL
