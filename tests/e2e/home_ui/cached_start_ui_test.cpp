#include <QJsonArray>
#include <QJsonDocument>

#include "home_window_fixture.h"
#include "repositories/conversation_repository.h"
#include "services/app_lock.h"
#include "viewmodels/chat_vm.h"

namespace {

// The operating system's stores outlive a run of the client: these hand every call on to the
// test's own, so the next start finds what the last one saved.
class LastingSecureStore final : public SecureStore {
public:
    explicit LastingSecureStore(MemorySecureStore& store) : m_store(store) {}
    QCoro::Task<std::optional<QString>> read(QString key) override { return m_store.read(key); }
    QCoro::Task<bool> write(QString key, QString value) override {
        return m_store.write(key, value);
    }
    QCoro::Task<bool> remove(QString key) override { return m_store.remove(key); }

private:
    MemorySecureStore& m_store;
};

class LastingPreferences final : public Preferences {
public:
    explicit LastingPreferences(MemoryPreferences& store) : m_store(store) {}
    std::optional<QString> value(const QString& key) const override { return m_store.value(key); }
    bool contains(const QString& key) const override { return m_store.contains(key); }
    void setValue(const QString& key, const QString& value) override {
        m_store.setValue(key, value);
    }
    void remove(const QString& key) override { m_store.remove(key); }
    QStringList keysWithPrefix(const QString& prefix) const override {
        return m_store.keysWithPrefix(prefix);
    }

private:
    MemoryPreferences& m_store;
};

// lan.tran signed in on an earlier run; the client starts again from its cache.
class CachedStartUi : public HomeUi {
protected:
    ClientAppOptions clientOptions() override {
        ClientAppOptions options = HomeUi::clientOptions();
        options.config.dataFolder = data.path();
        options.makeSecureStore = [this] { return std::make_unique<LastingSecureStore>(secure); };
        options.makePreferences = [this] { return std::make_unique<LastingPreferences>(prefs); };
        return options;
    }

    void quit() {
        await(client->context()->core().conversations().flush());
        client.reset();
        window = nullptr;
    }
    // A start without a sign-on token, as on the next morning.
    void startAgain() {
        DesktopLaunch::resetForTests();
        ASSERT_EQ(DesktopLaunch::init({}), DesktopLaunch::Outcome::Owner);
        client = std::make_unique<ClientApp>(clientOptions());
        ASSERT_TRUE(client->start());
        window = client->window();
        ASSERT_TRUE(window);
        window->resize(1280, 800);
    }

    // The newest message the chat pane shows.
    MessageDto newestShown() const {
        QQuickItem* list = find("chatMessages");
        if (!list || list->property("count").toInt() == 0) return {};
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                                  Q_ARG(int, 0));
        return row ? row->property("message").value<MessageDto>() : MessageDto{};
    }
    int storedCount(const QString& conversationId, const QString& content) const {
        int n = 0;
        for (const auto& m : server->state().store.messages(conversationId))
            n += m.content == content;
        return n;
    }

    QTemporaryDir data;
    MemorySecureStore secure;
    MemoryPreferences prefs;
};

TEST_F(CachedStartUi, AProxyErrorAtStartKeepsTheSessionTheCachedListAndTheQueuedMessage) {
    const QString userId = client->context()->session()->userId();
    QString conversationId;
    for (const ConversationDto& c : serverDirect())
        if (c.name.contains(QStringLiteral("Minh"))) conversationId = c.id;
    ASSERT_FALSE(conversationId.isEmpty());
    const QStringList cachedList = shownIds("directRows");
    quit();

    // The last run left a message unsent in a conversation it never opened.
    const QString text = QStringLiteral("Gửi lúc máy chủ trục trặc");
    OutboxItem queued;
    queued.clientId = newClientId();
    queued.conversationId = conversationId;
    queued.content = text;
    queued.createdAt = QDateTime::currentDateTime();
    prefs.setValue(QStringLiteral("outbox.") + userId,
                   QString::fromUtf8(
                       QJsonDocument(QJsonArray{queued.toJson()}).toJson(QJsonDocument::Compact)));

    // A proxy in front of the server answers everything with its error page.
    const QByteArray page = "<html><head><title>502 Bad Gateway</title></head></html>";
    for (const char* path : {"api/auth/me", "api/conversations", "api/conversations/{id}/messages",
                             "api/conversations/{id}/pinned-messages", "hubs/chat"})
        server->forceRoute({QString::fromLatin1(path), "GET", 502, page, "text/html", 0, -1});
    startAgain();
    ASSERT_TRUE(
        waitUntil([&] { return window->property("currentRoute").toString() == "/home"; }, 15000));
    ASSERT_TRUE(waitUntil([&] { return shownIds("directRows") == cachedList; }));
    ASSERT_TRUE(waitUntil([&] { return server->requestCount("GET api/auth/me") > 0; }));

    // Its chat cannot load and has nothing cached: the queued message shows, still sending.
    client->context()->viewModels()->find<SelectedConversationVM>()->set(conversationId);
    ASSERT_TRUE(waitUntil([&] {
        auto* chat = client->context()->viewModels()->find<ChatVM>(conversationId);
        return chat && !chat->isLoading() && !chat->isFetchingLatest() &&
               newestShown().content == text;
    }));
    EXPECT_EQ(newestShown().sendStatus, MessageSendStatus::Sending);
    EXPECT_EQ(storedCount(conversationId, text), 0);

    // The proxy recovers: the message goes out once, and the user was never signed out.
    server->clearForcedRoutes();
    ASSERT_TRUE(waitUntil([&] { return !newestShown().sendStatus; }, 15000));
    EXPECT_EQ(newestShown().content, text);
    EXPECT_EQ(storedCount(conversationId, text), 1);
    EXPECT_EQ(window->property("currentRoute").toString(), "/home");
    EXPECT_EQ(client->context()->session()->userId(), userId);
    EXPECT_FALSE(client->context()->session()->accessToken().isEmpty());
    EXPECT_EQ(shownIds("directRows").first(), conversationId);
}

// With a PIN set, a restored session starts on the lock screen; the PIN opens the home screen.
TEST_F(CachedStartUi, ASetPinSendsTheNextStartToTheLockScreen) {
    ASSERT_TRUE(await(client->context()->core().appLock().setPin("2580")));
    quit();
    startAgain();
    ASSERT_TRUE(
        waitUntil([&] { return window->property("currentRoute").toString() == "/lock"; }, 15000));
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* pad = find("lockPinPad");
        return pad && pad->hasActiveFocus();
    }));
    for (char c : QByteArray("2580")) QTest::keyClick(window, c);
    ASSERT_TRUE(waitUntil([&] { return window->property("currentRoute").toString() == "/home"; }));
    EXPECT_TRUE(await(client->context()->core().appLock().isEnabled()));
}

}  // namespace
