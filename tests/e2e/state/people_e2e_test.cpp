#include <QAbstractItemModelTester>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QSignalSpy>

#include "images.h"
#include "log_capture.h"
#include "server_state.h"
#include "services/api_service.h"  // the fixture uses it
#include "two_clients_fixture.h"
#include "viewmodels/chat_settings_vm.h"
#include "viewmodels/contacts_vm.h"
#include "viewmodels/current_user_vm.h"
#include "viewmodels/message_selection_vm.h"
#include "viewmodels/online_users_vm.h"
#include "viewmodels/receipts_vm.h"

// Readable failure output for the stage.
namespace DeliveryStages {
inline void PrintTo(DeliveryStage stage, std::ostream* os) {
    *os << QMetaEnum::fromType<DeliveryStage>().valueToKey(int(stage));
}
}  // namespace DeliveryStages

using korvi::test::await;
using korvi::test::waitUntil;

namespace {

const QString kReceiptsRoute = QStringLiteral("GET api/conversations/{id}/receipts");

// The echo of a text the client sends over the hub.
MessageDto sendText(TestClient& client, const QString& conversationId, const QString& text) {
    std::optional<MessageDto> echo;
    const QMetaObject::Connection c = QObject::connect(
        &client.core->hub(), &SignalRService::messageReceived, [&](const MessageDto& m) {
            if (m.content == text) echo = m;
        });
    EXPECT_TRUE(
        await(client.core->hub().sendMessage(SendMessageRequest::text(conversationId, text))));
    EXPECT_TRUE(waitUntil([&] { return echo.has_value(); }));
    QObject::disconnect(c);
    return echo.value_or(MessageDto{});
}

int peopleIn(const QList<DepartmentGroup>& departments) {
    int n = 0;
    for (const DepartmentGroup& d : departments)
        for (const DivisionGroup& v : d.divisions) n += int(v.users.size());
    return n;
}

}  // namespace

class PeopleTest : public TwoClients {
protected:
    // Cuts a's hub connection and waits until the client has reconnected.
    void dropA() {
        QSignalSpy reconnected(&a->core->hub(), &SignalRService::reconnected);
        ASSERT_GE(server->dropUser(a->userId()), 1);
        ASSERT_TRUE(waitUntil([&] { return reconnected.count() == 1; }, 10000));
        ASSERT_TRUE(a->core->hub().isConnected());
    }
};

TEST_F(PeopleTest, ReadReceiptsReachTheSendersDeliveryLine) {
    ViewModelRegistry& vms = a->core->viewModels();
    ReceiptsVM* receipts = vms.acquire<ReceiptsVM>(directId);
    ASSERT_TRUE(receipts);
    ASSERT_TRUE(waitUntil([&] { return receipts->hasLoaded(); }));

    const MessageDto mine = sendText(*a, directId, QStringLiteral("Anh xem giúp em nhé"));
    receipts->setLastOwnMessage(mine);
    receipts->setIsGroup(false);
    // minh.le is online: the server reports the message delivered to him.
    ASSERT_TRUE(
        waitUntil([&] { return receipts->currentLine().stage == DeliveryStage::Received; }));
    EXPECT_EQ(receipts->currentLine().label, QString::fromUtf8("Đã nhận"));
    EXPECT_EQ(receipts->currentLine().messageId, mine.id);

    // The server counts the sender as having read the own message; that is never "seen".
    await(a->core->hub().markRead(directId));
    await(receipts->load());
    EXPECT_EQ(receipts->currentLine().stage, DeliveryStage::Received);

    await(b->core->hub().markRead(directId));
    ASSERT_TRUE(waitUntil([&] { return receipts->currentLine().stage == DeliveryStage::Seen; }));
    EXPECT_EQ(receipts->currentLine().label, QString::fromUtf8("Đã xem"));
    EXPECT_TRUE(receipts->state().readUpTo.contains(b->userId()));
    EXPECT_FALSE(receipts->state().readUpTo.contains(a->userId()));

    // Every reconnection reloads them from the server.
    server->resetRequestCounts();
    dropA();
    ASSERT_TRUE(waitUntil([&] { return server->requestCount(kReceiptsRoute) == 1; }));
    EXPECT_EQ(receipts->currentLine().label, QString::fromUtf8("Đã xem"));
    vms.release<ReceiptsVM>(directId);
}

TEST_F(PeopleTest, OnlineUsersFollowPresenceAndReloadWhenTheHubComesBack) {
    OnlineUsersVM* online = a->core->onlineUsers();
    ASSERT_TRUE(online);
    ASSERT_TRUE(waitUntil([&] { return online->isOnline(b->userId()); }));

    await(b->core->hub().disconnectHub());
    ASSERT_TRUE(waitUntil([&] { return !online->isOnline(b->userId()); }));
    await(b->core->hub().connectHub());
    ASSERT_TRUE(waitUntil([&] { return online->isOnline(b->userId()); }));

    // minh.le leaves while lan.tran's hub is down, so no event tells her: only the reload when
    // her connection comes back can.
    server->refuseHubConnections(600);
    ASSERT_GE(server->dropUser(a->userId()), 1);
    ASSERT_TRUE(waitUntil([&] { return !a->core->hub().isConnected(); }));
    await(b->core->hub().disconnectHub());
    EXPECT_TRUE(online->isOnline(b->userId()));
    ASSERT_TRUE(waitUntil([&] { return a->core->hub().isConnected(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !online->isOnline(b->userId()); }));
    EXPECT_TRUE(online->isOnline(a->userId()));
}

TEST_F(PeopleTest, ContactsLoadFilterAndOpenADirectConversation) {
    ViewModelRegistry& vms = a->core->viewModels();
    ContactsVM* contacts = vms.acquire<ContactsVM>();
    ASSERT_TRUE(contacts);
    QAbstractItemModelTester tester(contacts->filteredModel());
    await(contacts->loadContacts());
    ASSERT_FALSE(contacts->isLoading());
    ASSERT_EQ(contacts->errorText(), QString());
    const QList<DepartmentGroup> all = contacts->state().allDepartments;
    EXPECT_EQ(all.size(), 5);
    EXPECT_EQ(peopleIn(all), 30);

    // Typed without accents, the department's name keeps all ten of its people.
    contacts->search(QStringLiteral("phong ky thuat"));
    ASSERT_EQ(contacts->state().filtered.size(), 1);
    EXPECT_EQ(contacts->state().filtered[0].department, QString::fromUtf8("Phòng Kỹ thuật"));
    EXPECT_EQ(peopleIn(contacts->state().filtered), 10);
    EXPECT_EQ(contacts->filteredModel()->rowCount(), 1 + 3 + 10);

    contacts->search(QString::fromUtf8("Lê Văn"));
    ASSERT_EQ(peopleIn(contacts->state().filtered), 1);
    const ContactDto minh = contacts->state().filtered[0].divisions[0].users[0];
    EXPECT_EQ(minh.userId, b->userId());
    contacts->search(QString());
    EXPECT_EQ(contacts->state().filtered, all);

    const std::optional<ConversationDto> chat = await(contacts->openChatWithUser(minh));
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->id, directId);

    // A refused load shows the server's text and keeps the directory; the next load clears it.
    server->forceRoute({QStringLiteral("api/users/contacts"), "GET", 500, QByteArray("Máy chủ bận"),
                        "text/plain; charset=utf-8", 0, 1});
    await(contacts->loadContacts());
    EXPECT_EQ(contacts->errorText(), QString::fromUtf8("Máy chủ bận"));
    EXPECT_EQ(contacts->state().allDepartments, all);
    await(contacts->loadContacts());
    EXPECT_EQ(contacts->errorText(), QString());
    vms.release<ContactsVM>();
}

TEST_F(PeopleTest, ChatSettingsReloadAfterAReconnectAndBoundTheSelection) {
    ChatSettingsVM* settings = a->core->chatSettings();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(waitUntil([&] { return settings->deleteTimeLimitMinutes() == 60; }));
    EXPECT_EQ(settings->selectionLimit(), 20);

    server->state().store.selectionLimit = 3;
    dropA();
    ASSERT_TRUE(waitUntil([&] { return settings->selectionLimit() == 3; }));

    MessageSelectionVM* selection = a->core->viewModels().acquire<MessageSelectionVM>(directId);
    ASSERT_TRUE(selection);
    selection->start(QStringLiteral("m1"));
    EXPECT_TRUE(selection->toggle(QStringLiteral("m2")));
    EXPECT_TRUE(selection->toggle(QStringLiteral("m3")));
    EXPECT_FALSE(selection->toggle(QStringLiteral("m4")));
    a->core->viewModels().release<MessageSelectionVM>(directId);
}

TEST_F(PeopleTest, RefusedReloadsKeepWhatWasShownAndAreLogged) {
    ReceiptsVM* receipts = a->core->viewModels().acquire<ReceiptsVM>(directId);
    OnlineUsersVM* online = a->core->onlineUsers();
    ChatSettingsVM* settings = a->core->chatSettings();
    ASSERT_TRUE(waitUntil([&] {
        return receipts->hasLoaded() && online->isOnline(b->userId()) &&
               settings->deleteTimeLimitMinutes() == 60;
    }));
    const ReceiptsState receiptsBefore = receipts->state();
    const QSet<QString> onlineBefore = online->state();
    ASSERT_FALSE(receiptsBefore.deliveredUpTo.isEmpty());

    korvi::test::LogCapture log;
    for (const char* path :
         {"api/conversations/{id}/receipts", "api/users/online", "api/chat-settings"})
        server->forceRoute({QString::fromLatin1(path), "GET", 500, QByteArray("Lỗi"),
                            "text/plain; charset=utf-8", 0, -1});
    server->state().store.deleteTimeLimitMinutes = 5;
    dropA();
    ASSERT_TRUE(waitUntil([&] {
        return log.count("Receipts", "Load receipts error") == 1 &&
               log.count("OnlineUsers", "Load online users error") == 1 &&
               log.count("ChatSettings", "Load chat settings error") == 1;
    })) << log.lines().join('\n').toStdString();
    EXPECT_EQ(receipts->state(), receiptsBefore);
    EXPECT_EQ(online->state(), onlineBefore);
    EXPECT_EQ(settings->deleteTimeLimitMinutes(), 60);
    a->core->viewModels().release<ReceiptsVM>(directId);
}

TEST_F(PeopleTest, AvatarChangesReachTheSessionAndTheImageCache) {
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(QStringLiteral("me.png"));
    {
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(devserver::avatarPng(QStringLiteral("Lan"), 64));
    }
    QStringList evicted;
    a->core->setImagePicker([picture](QString) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> path = picture;
        co_return path;
    });
    a->core->setImageCacheEvictor([&evicted](QString url) { evicted << url; });
    CurrentUserVM* me = a->core->currentUser();
    ASSERT_TRUE(me);
    const QString before = me->avatarUrl();
    EXPECT_EQ(before, a->core->session().avatarUrl());

    // A new address from the server is stored as it is.
    ASSERT_TRUE(await(me->pickAndUpload(QStringLiteral("gallery"))));
    const QString uploaded = me->avatarUrl();
    EXPECT_NE(uploaded, before);
    EXPECT_FALSE(uploaded.contains(QStringLiteral("t=")));
    EXPECT_EQ(a->core->session().avatarUrl(), uploaded);
    EXPECT_TRUE(evicted.contains(uploaded));

    // The same address again: a time query makes every view load the new picture.
    server->forceRoute({QStringLiteral("api/users/avatar"), "POST", 200,
                        QJsonDocument(QJsonObject{{"avatarUrl", uploaded}}).toJson(),
                        "application/json", 0, 1});
    evicted.clear();
    ASSERT_TRUE(await(me->pickAndUpload(QStringLiteral("camera"))));
    EXPECT_TRUE(me->avatarUrl().startsWith(uploaded + QStringLiteral("&t=")));
    EXPECT_EQ(evicted, QStringList{uploaded});
    EXPECT_FALSE(me->isUploading());
    // Saved: a restart finds it.
    AppSession restored(a->secure, a->prefs);
    ASSERT_TRUE(await(restored.restore()));
    EXPECT_EQ(restored.avatarUrl(), me->avatarUrl());

    const QString shown = me->avatarUrl();
    evicted.clear();
    ASSERT_TRUE(await(me->removeAvatar()));
    EXPECT_EQ(me->avatarUrl(), QString());
    EXPECT_EQ(a->core->session().avatarUrl(), QString());
    EXPECT_EQ(evicted, QStringList{shown});
}
