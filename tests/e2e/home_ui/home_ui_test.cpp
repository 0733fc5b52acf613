#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include "app/client_app.h"
#include "dev_server.h"
#include "platform/desktop_launch.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "server_state.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/signalr_service.h"
#include "test_support.h"
#include "utils/search_text.h"
#include "viewmodels/client_core.h"
#include "viewmodels/outbox_vm.h"
#include "viewmodels/selected_conversation_vm.h"

Q_IMPORT_QML_PLUGIN(KorviChatPlugin)

namespace {

using korvi::test::await;
using korvi::test::waitUntil;

// The real client window, offscreen, signed in through a single sign-on token against an
// in-process development server; a second client core plays minh.le.
class HomeUi : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions o;
        o.seed = QStringLiteral("demo");
        o.testControls = true;
        server = std::make_unique<devserver::DevServer>(o);
        ASSERT_TRUE(server->start());

        user = "home-ui-" + QByteArray::number(qApp->applicationPid());
        qputenv("USERNAME", user);
        DesktopLaunch::resetForTests();
        const QString token = server->mintSsoToken(QStringLiteral("lan.tran"));
        ASSERT_EQ(DesktopLaunch::init({QStringLiteral("--sso-token=") + token}),
                  DesktopLaunch::Outcome::Owner);

        ClientConfig config = ClientApp::buildConfig();
        config.baseUrl = server->url();
        config.allowPlainHttpToLoopback = true;
        client = std::make_unique<ClientApp>(ClientAppOptions{config, true});
        ASSERT_TRUE(client->start());
        window = client->window();
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil(
            [&] { return window->property("currentRoute").toString() == "/home"; }, 15000));
        ASSERT_TRUE(waitUntil([&] { return rowCount("directRows") > 0; }, 10000));

        minh = std::make_unique<ClientCore>(
            ClientCoreConfig{server->url(), true, minhFolder.path()}, minhSecure, minhPrefs);
        ASSERT_TRUE(
            await(minh->auth().login(QStringLiteral("minh.le"), QStringLiteral("demo"))).ok);
        await(minh->hub().connectHub());
        ASSERT_TRUE(minh->hub().isConnected());
    }
    void TearDown() override {
        if (minh) await(minh->hub().disconnectHub());
        minh.reset();
        client.reset();
        DesktopLaunch::resetForTests();
    }

    // Pages of the navigator are not QObject children of the window: search from the root.
    QQuickItem* find(const char* name) const {
        for (QObject* root : client->engine()->rootObjects()) {
            if (auto* item = root->findChild<QQuickItem*>(QString::fromLatin1(name))) return item;
        }
        QList<QQuickItem*> stack{window->contentItem()};
        while (!stack.isEmpty()) {
            QQuickItem* item = stack.takeLast();
            if (item->objectName() == QLatin1String(name)) return item;
            stack.append(item->childItems());
        }
        return nullptr;
    }
    QObject* view(const char* rows) const {
        QQuickItem* list = find(rows);
        return list ? list->property("view").value<QObject*>() : nullptr;
    }
    int rowCount(const char* rows) const {
        QObject* v = view(rows);
        return v ? v->property("count").toInt() : 0;
    }
    // What the row at an index shows: the record it renders and its unread badge text.
    ConversationDto rowAt(const char* rows, int index) const {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(view(rows), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                  Q_ARG(int, index));
        return item ? item->property("conversation").value<ConversationDto>() : ConversationDto{};
    }
    QStringList shownIds(const char* rows) const {
        QStringList out;
        for (int i = 0; i < rowCount(rows); ++i) out << rowAt(rows, i).id;
        return out;
    }
    // The server's list for lan.tran as the direct tab must show it: with a last message,
    // pinned first, in the server's order.
    QList<ConversationDto> serverDirect() const {
        QList<ConversationDto> pinned, others;
        for (const ConversationDto& c : await(client->context()->api()->getConversations())) {
            if (c.type != ConversationType::Direct || !c.lastMessage) continue;
            (c.isPinned ? pinned : others).append(c);
        }
        return pinned + others;
    }
    QString selectedId() const {
        auto* selected = client->context()->viewModels()->find<SelectedConversationVM>();
        return selected ? selected->conversationId().value_or(QString()) : QString();
    }

    std::unique_ptr<devserver::DevServer> server;
    QByteArray user;
    std::unique_ptr<ClientApp> client;
    QQuickWindow* window = nullptr;
    QTemporaryDir minhFolder;
    MemorySecureStore minhSecure;
    MemoryPreferences minhPrefs;
    std::unique_ptr<ClientCore> minh;
};

TEST_F(HomeUi, ListShowsTheServersConversationsAndFollowsANewMessage) {
    const QList<ConversationDto> expected = serverDirect();
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return rowCount("directRows") == expected.size(); }));
    for (int i = 0; i < expected.size(); ++i) {
        const ConversationDto shown = rowAt("directRows", i);
        EXPECT_EQ(shown.id, expected[i].id) << i;
        EXPECT_EQ(shown.lastMessage->preview(), expected[i].lastMessage->preview()) << i;
        EXPECT_EQ(shown.unreadCount, expected[i].unreadCount) << i;
    }
    const int total = client->context()->conversationList()->unreadTotal();
    EXPECT_EQ(window->title(), QStringLiteral("(%1) Korvi Chat").arg(total));

    // minh.le writes into a direct conversation that is not at the top.
    QString target;
    for (const ConversationDto& c : expected)
        if (c.name.contains(QStringLiteral("Minh"))) target = c.id;
    ASSERT_FALSE(target.isEmpty());
    const int before = [&] {
        for (const ConversationDto& c : expected)
            if (c.id == target) return c.unreadCount;
        return 0;
    }();
    ASSERT_TRUE(await(minh->hub().sendMessage(SendMessageRequest::text(
        target, QStringLiteral("Chị ơi, em gửi bản mới"), std::nullopt, newClientId()))));

    ASSERT_TRUE(waitUntil([&] {
        const ConversationDto first = rowAt("directRows", 0);
        return first.id == target && first.unreadCount == before + 1;
    }));
    EXPECT_EQ(rowAt("directRows", 0).lastMessage->content,
              QStringLiteral("Chị ơi, em gửi bản mới"));
    ASSERT_TRUE(waitUntil(
        [&] { return window->title() == QStringLiteral("(%1) Korvi Chat").arg(total + 1); }));
}

// A second start with a conversation brings this window forward and opens it.
TEST_F(HomeUi, SecondStartOpensTheRequestedConversation) {
    const QList<ConversationDto> expected = serverDirect();
    ASSERT_GE(expected.size(), 2);
    const QString target = expected.last().id;

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("USERNAME", QString::fromLatin1(user));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(KORVICHAT_BIN, {QStringLiteral("--open-conversation=") + target});
    ASSERT_TRUE(second.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(second.exitCode(), 0);

    ASSERT_TRUE(waitUntil([&] { return selectedId() == target; }));
    EXPECT_EQ(client->context()->conversationList()->find(target)->unreadCount, 0);
    EXPECT_TRUE(window->isVisible());
}

// Pictures of the home screen for the record: the list, search results and a row's menu.
TEST_F(HomeUi, Screens) {
    window->resize(1280, 800);
    QDir().mkpath(QStringLiteral(SCREENS_DIR));
    auto shoot = [&](const char* name) {
        QTest::qWait(400);
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(QStringLiteral(SCREENS_DIR "/") + QLatin1String(name)));
    };
    shoot("home_list.png");

    QQuickItem* page = find("conversationListPage");
    ASSERT_TRUE(page);
    QMetaObject::invokeMethod(page, "openSearch", Q_ARG(QVariant, QStringLiteral("nguyen")));
    // Every row shown matches, accents or not.
    EXPECT_TRUE(waitUntil([&] {
        const int n = rowCount("searchRows");
        for (int i = 0; i < n; ++i) {
            if (!search_text::searchMatches(rowAt("searchRows", i).name, QStringLiteral("nguyen")))
                return false;
        }
        return n > 0;
    })) << shownIds("searchRows").join(u',').toStdString();
    shoot("home_search.png");
    QMetaObject::invokeMethod(page, "closeSearch");
    ASSERT_TRUE(waitUntil([&] { return rowCount("directRows") > 0; }));

    QVariant entries;
    QMetaObject::invokeMethod(page, "menuFor", Q_RETURN_ARG(QVariant, entries),
                              Q_ARG(QVariant, QVariant::fromValue(rowAt("directRows", 0))));
    QQuickItem* region = find("menuRegion");
    ASSERT_TRUE(region);
    const QPointF at = region->mapToGlobal(QPointF(220, 150));
    QMetaObject::invokeMethod(region, "openAt", Q_ARG(QVariant, at), Q_ARG(QVariant, entries));
    shoot("home_context_menu.png");
    QMetaObject::invokeMethod(region, "close");

    // Opening the top conversation shows its pane; Enter in the composer sends.
    const ConversationDto top = rowAt("directRows", 0);
    client->context()->viewModels()->find<SelectedConversationVM>()->set(top.id);
    ASSERT_TRUE(waitUntil([&] { return find("composerInput") != nullptr; }));
    QQuickItem* input = find("composerInput");
    input->forceActiveFocus();
    input->setProperty("text", QStringLiteral("Em gửi chị bản mới nhé"));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& m : server->state().store.messages(top.id))
            if (m.content == QStringLiteral("Em gửi chị bản mới nhé")) return true;
        return false;
    }));
    EXPECT_EQ(input->property("text").toString(), QString());
    shoot("home_chat.png");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ClientApp::prepareProcess();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
