#pragma once

#include "../api/api_fixture.h"
#include "server_state.h"
#include "services/signalr_service.h"
#include "viewmodels/outbox_vm.h"

// A signed-in lan.tran with a hub service (not yet connected) and the direct conversation with
// minh.le.
class CacheE2E : public ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        signIn();
        hub = std::make_unique<SignalRService>(
            server->url(), SignalRService::sessionTokenSupplier(
                               session.get(), [this] { return api->refreshToken(); }));
        hub->setAllowPlainToLoopback(true);
        for (const ConversationDto& c : korvi::test::await(api->getConversations())) {
            if (c.type == ConversationType::Direct && c.name.contains(QStringLiteral("Minh")))
                conversationId = c.id;
        }
        ASSERT_FALSE(conversationId.isEmpty());
    }
    void TearDown() override {
        if (hub) korvi::test::await(hub->disconnectHub());
        hub.reset();
    }

    OutboxItem item(const QString& content) const {
        OutboxItem i;
        i.clientId = newClientId();
        i.conversationId = conversationId;
        i.content = content;
        i.createdAt = QDateTime::currentDateTime();
        return i;
    }

    // The server's stored messages of the conversation carrying the client id, oldest first.
    QStringList storedContentsWithClientId(const QString& clientId) {
        QStringList out;
        for (const auto& m : server->state().store.messages(conversationId)) {
            if (m.clientId == clientId) out << m.content;
        }
        return out;
    }

    std::unique_ptr<SignalRService> hub;
    QString conversationId;
};
