#pragma once

#include "home_window_fixture.h"
#include "viewmodels/chat_vm.h"

// The window with lan.tran's direct conversation with minh.le open and loaded.
class OpenChatUi : public HomeUi {
protected:
    void SetUp() override {
        HomeUi::SetUp();
        if (HasFatalFailure()) return;
        window->resize(1280, 800);
        conversationId = minhDirectId();
        ASSERT_FALSE(conversationId.isEmpty());
        client->context()->viewModels()->find<SelectedConversationVM>()->set(conversationId);
        ASSERT_TRUE(waitUntil([&] {
            return chat() && !chat()->isLoading() && find("composerInput") &&
                   find("chatMessages")->property("count").toInt() > 0;
        }));
    }

    ChatVM* chat() const { return client->context()->viewModels()->find<ChatVM>(conversationId); }
    QQuickItem* newestRow() const {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(find("chatMessages"), "itemAtIndex",
                                  Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, 0));
        return item;
    }
    MessageDto newest() const {
        QQuickItem* row = newestRow();
        return row ? row->property("message").value<MessageDto>() : MessageDto{};
    }

    QString conversationId;
};
