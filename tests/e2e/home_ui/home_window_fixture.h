#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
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
#include "viewmodels/conversation_list_model.h"
#include "viewmodels/outbox_vm.h"
#include "viewmodels/selected_conversation_vm.h"

Q_IMPORT_QML_PLUGIN(KorviChatPlugin)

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
        startSignedIn();
        if (HasFatalFailure()) return;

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
        endClient();
        DesktopLaunch::resetForTests();
    }

    // Ends the client with what it left for later deletion: the tests run inside the event loop,
    // whose nested waits never reach those deletions, and items a list or loader let go of would
    // otherwise animate on into the next test.
    void endClient() {
        client.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Starts the client with a fresh sign-on token for lan.tran and waits for the home screen.
    void startSignedIn() {
        endClient();
        window = nullptr;
        DesktopLaunch::resetForTests();
        const QString token = server->mintSsoToken(QStringLiteral("lan.tran"));
        ASSERT_EQ(DesktopLaunch::init({QStringLiteral("--sso-token=") + token}),
                  DesktopLaunch::Outcome::Owner);

        client = std::make_unique<ClientApp>(clientOptions());
        ASSERT_TRUE(client->start());
        window = client->window();
        ASSERT_TRUE(window);
        ASSERT_TRUE(
            waitUntil([&] { return window->property("currentRoute").toString() == "/home"; }));
        ASSERT_TRUE(waitUntil([&] { return rowCount("directRows") > 0; }));
        // Clicks land where they aim once the home page has slid into place.
        ASSERT_TRUE(waitUntil([&] {
            return find("desktopHomePage")->mapToScene({0, 0}).x() == 0;
        }));
    }

    // How the client starts; tests that start it again keep its stores for the next start.
    virtual ClientAppOptions clientOptions() {
        ClientConfig config = ClientApp::buildConfig();
        config.baseUrl = server->url();
        config.allowPlainHttpToLoopback = true;
        config.bannerConnectingAfterMs = 50;
        config.bannerOfflineAfterMs = 100;
        return ClientAppOptions{config, true};
    }

    // Pages of the navigator are not QObject children of the window: search from the root.
    // Saves the window to the build's screens folder (copied into docs/screenshots by hand);
    // the short pause lets pictures and animations settle for the eye, not for an assertion.
#ifdef SCREENS_DIR
    void shoot(const char* name) {
        QTest::qWait(300);
        QDir().mkpath(QStringLiteral(SCREENS_DIR));
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(QStringLiteral(SCREENS_DIR "/") + QLatin1String(name)));
    }
#endif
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
    // The shown item below `under` (anywhere in the window without it) whose accessible name is
    // `name`: what a screen reader would find.
    QQuickItem* named(const QString& name, QQuickItem* under = nullptr) const {
        QList<QQuickItem*> queue{under ? under : window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem* item = queue.takeFirst();
            if (!item->isVisible() || item->opacity() <= 0) continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item);
            if (a && a->text(QAccessible::Name) == name) return item;
            queue.append(item->childItems());
        }
        return nullptr;
    }
    // The item named so (objectName) below `under`, shown or not.
    static QQuickItem* below(QQuickItem* under, const char* name) {
        QList<QQuickItem*> items{under};
        while (!items.isEmpty()) {
            QQuickItem* item = items.takeLast();
            if (item && item->objectName() == QLatin1String(name)) return item;
            if (item) items.append(item->childItems());
        }
        return nullptr;
    }
    // Key presses carrying each character, as a keyboard with any layout sends them.
    void typeText(const QString& text) {
        for (const QChar c : text) {
            const int key = c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode()
                                                                      : int(Qt::Key_unknown);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QGuiApplication::sendEvent(window, &press);
            QGuiApplication::sendEvent(window, &release);
        }
    }
    QPoint centreOf(QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(window, button, Qt::NoModifier, centreOf(item));
    }
    // Runs what the screens queued until now (Qt.callLater included), so that a check that
    // something did not happen comes after it would have.
    static void drainQueuedCalls() {
        bool ran = false;
        QMetaObject::invokeMethod(
            qApp, [&] { ran = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(waitUntil([&] { return ran; }));
    }
    QObject* view(const char* rows) const {
        QQuickItem* list = find(rows);
        return list ? list->property("view").value<QObject*>() : nullptr;
    }
    int rowCount(const char* rows) const {
        QObject* v = view(rows);
        return v ? v->property("count").toInt() : 0;
    }
    // The record the row at an index renders: its delegate's record from the view's model.
    ConversationDto rowAt(const char* rows, int index) const {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(view(rows), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                  Q_ARG(int, index));
        auto* model = view(rows)->property("model").value<QAbstractItemModel*>();
        if (!item || !model) return ConversationDto{};
        const QVariant record =
            model->data(model->index(index, 0), ConversationListModel::ConversationRole);
        const ConversationDto c = record.value<ConversationDto>();
        // The row shows that record's name.
        return item->property("name").toString() == c.name ? c : ConversationDto{};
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
    // lan.tran's direct conversation with minh.le.
    QString minhDirectId() const {
        for (const ConversationDto& c : serverDirect())
            if (c.name.contains(QStringLiteral("Minh"))) return c.id;
        return {};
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
