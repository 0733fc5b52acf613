#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "dev_server.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "repositories/conversation_repository.h"
#include "repositories/message_repository.h"
#include "services/api_exception.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "test_support.h"
#include "viewmodels/client_core.h"
#include "viewmodels/conversation_list_vm.h"
#include "viewmodels/outbox_vm.h"

// One whole client below the user interface: its own stores, cache folder and core.
struct TestClient {
    MemorySecureStore secure;
    MemoryPreferences prefs;
    QTemporaryDir folder;
    std::unique_ptr<ClientCore> core;

    TestClient(const QUrl& baseUrl) {
        core = std::make_unique<ClientCore>(ClientCoreConfig{baseUrl, true, folder.path()}, secure,
                                            prefs);
        core->messages().setWriteDelayMs(10);
        core->conversations().setWriteDelayMs(10);
    }
    ~TestClient() {
        if (!core) return;
        // Everything queued for the cache lands before the folder goes.
        core->viewModels().clear();
        korvi::test::await(core->hub().disconnectHub());
        korvi::test::await(core->conversations().flush());
        korvi::test::await(core->messages().flush());
        core.reset();
    }

    // Signs in with the demo password and connects the hub.
    bool signIn(const QString& username) {
        const SignInResult r =
            korvi::test::await(core->auth().login(username, QStringLiteral("demo")));
        if (!r.ok) return false;
        korvi::test::await(core->hub().connectHub());
        return core->hub().isConnected();
    }
    QString userId() const { return core->session().userId(); }
    ConversationListVM& list() { return *core->conversationList(); }
};

// Two signed-in clients, lan.tran (a) and minh.le (b), against an in-process demo devserver,
// and the id of their direct conversation.
class TwoClients : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions o;
        o.seed = QStringLiteral("demo");
        o.testControls = true;
        o.pingIntervalMs = 200;
        server = std::make_unique<devserver::DevServer>(o);
        ASSERT_TRUE(server->start());
        a = std::make_unique<TestClient>(server->url());
        b = std::make_unique<TestClient>(server->url());
        ASSERT_TRUE(a->signIn(QStringLiteral("lan.tran")));
        ASSERT_TRUE(b->signIn(QStringLiteral("minh.le")));
        for (const ConversationDto& c : korvi::test::await(a->core->api().getConversations())) {
            if (c.type == ConversationType::Direct && c.name.contains(QStringLiteral("Minh")))
                directId = c.id;
        }
        ASSERT_FALSE(directId.isEmpty());
    }
    void TearDown() override {
        a.reset();
        b.reset();
        server.reset();
    }

    // Loads a client's list from the server and waits until it is shown.
    static bool loadList(TestClient& client) {
        korvi::test::await(client.list().loadConversations());
        return client.list().isLoadedFromServer();
    }

    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<TestClient> a;
    std::unique_ptr<TestClient> b;
    QString directId;
};
