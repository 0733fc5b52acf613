#include <QAbstractItemModelTester>

#include "two_clients_fixture.h"

namespace {

using korvi::test::await;
using korvi::test::waitUntil;

// What a list shows that the server also knows: order, last message and unread count.
QStringList summary(const QList<ConversationDto>& list) {
    // Gives entries such as "c1|m7|2", or "c1||0" for a conversation without messages. The list
    // order is kept, so comparing two summaries compares the sorting as well.
    QStringList out;
    for (const ConversationDto& c : list) {
        // The two strings go in with one call, so a percent sign inside an id is not taken for a
        // placeholder; the number then fills the remaining %3.
        out << QStringLiteral("%1|%2|%3")
                   .arg(c.id, c.lastMessage ? c.lastMessage->id : QString())
                   .arg(c.unreadCount);
    }
    return out;
}

class ConversationListE2E : public TwoClients {
protected:
    // The server is asked first and the local list is read after the answer, so events handled
    // during the request are included. The comparison inside prints both lists when they differ,
    // and the returned value lets the caller's own check mark the place.
    bool agreesWithServer(TestClient& client) {
        const QList<ConversationDto> server = await(client.core->api().getConversations());
        const QStringList local = summary(client.list().state().conversations);
        EXPECT_EQ(local, summary(server));
        return local == summary(server);
    }
    void send(TestClient& from, const QString& conversationId, const QString& text) {
        ASSERT_TRUE(await(from.core->hub().sendMessage(
            SendMessageRequest::text(conversationId, text, std::nullopt, newClientId()))));
    }
};

TEST_F(ConversationListE2E, BothListsFollowMessagesAndAgreeWithTheServer) {
    ASSERT_TRUE(loadList(*a));
    ASSERT_TRUE(loadList(*b));
    // The testers live until the end of the test and abort on an inconsistent model signal, so
    // every insertion, move and change caused below is checked as it happens.
    QAbstractItemModelTester testerA(a->list().filteredModel(),
                                     QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester testerB(b->list().filteredModel(),
                                     QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_TRUE(agreesWithServer(*a));
    EXPECT_TRUE(agreesWithServer(*b));
    // The demo data may already hold unread messages, so the test counts from this number instead
    // of from zero.
    const int unreadBefore = b->list().find(directId)->unreadCount;
    // a writes from an open chat: read there, and its own messages are never unread.
    a->list().openConversation(directId);
    // Opening clears the count in the local list and this call clears it on the server. Without
    // both, the summaries compared below could differ in the unread count.
    await(a->core->hub().markRead(directId));

    send(*a, directId, QStringLiteral("Chào anh Minh"));
    send(*a, directId, QStringLiteral("Chiều nay họp nhé"));
    ASSERT_TRUE(waitUntil([&] {
        const auto c = b->list().find(directId);
        return c && c->unreadCount == unreadBefore + 2;
    }));
    // The newest message has brought the conversation to the top of the list.
    EXPECT_EQ(b->list().state().conversations.first().id, directId);
    EXPECT_EQ(b->list().find(directId)->lastMessage->content, QStringLiteral("Chiều nay họp nhé"));
    // The sender's own row is awaited too: it follows the hub and may lag behind the receiver's.
    ASSERT_TRUE(waitUntil([&] {
        return a->list().state().conversations.first().lastMessage->content ==
               QStringLiteral("Chiều nay họp nhé");
    }));
    EXPECT_EQ(a->list().find(directId)->unreadCount, 0);
    EXPECT_TRUE(agreesWithServer(*a));
    EXPECT_TRUE(agreesWithServer(*b));

    // Reading locally and on the server brings both back to zero.
    b->list().openConversation(directId);
    await(b->core->hub().markRead(directId));
    EXPECT_TRUE(agreesWithServer(*b));
}

// An edit of the last message reaches both rows; an edit of an older one leaves them alone.
TEST_F(ConversationListE2E, EditingTheLastMessageUpdatesBothRows) {
    ASSERT_TRUE(loadList(*a));
    ASSERT_TRUE(loadList(*b));
    send(*a, directId, QStringLiteral("Bản nháp đầu"));
    send(*a, directId, QStringLiteral("Tin cuối cần sửa"));
    // A missing conversation or message gives an empty MessageDto, so the polling below compares
    // unequal and tries again instead of reading an empty optional.
    auto lastOf = [&](TestClient& c) {
        const auto conversation = c.list().find(directId);
        return conversation && conversation->lastMessage ? *conversation->lastMessage
                                                         : MessageDto{};
    };
    // Both lists must show the second message before anything is edited, so that `last` is really
    // the message at the end of the conversation.
    ASSERT_TRUE(waitUntil([&] {
        return lastOf(*a).content == QStringLiteral("Tin cuối cần sửa") &&
               lastOf(*b).content == QStringLiteral("Tin cuối cần sửa");
    }));
    const MessageDto last = lastOf(*a);
    QString older;
    // A row keeps just its last message, so the id of the earlier one has to be looked up on the
    // server by its text.
    for (const auto& m : await(a->core->api().getMessages(directId)))
        if (m.content == QStringLiteral("Bản nháp đầu")) older = m.id;
    ASSERT_FALSE(older.isEmpty());

    // The older message is edited first. If that edit wrongly replaced the row's message, the id
    // check further down would have a chance to show it.
    ASSERT_TRUE(await(a->core->hub().editMessage(
        EditMessageRequest{older, directId, QStringLiteral("Bản nháp đã sửa")})));
    ASSERT_TRUE(await(a->core->hub().editMessage(
        EditMessageRequest{last.id, directId, QStringLiteral("Tin cuối đã sửa")})));
    for (TestClient* c : {a.get(), b.get()}) {
        EXPECT_TRUE(
            waitUntil([&] { return lastOf(*c).content == QStringLiteral("Tin cuối đã sửa"); }));
        EXPECT_TRUE(lastOf(*c).isEdited);
        EXPECT_EQ(lastOf(*c).id, last.id);
    }
    // The server's list says the same.
    for (const ConversationDto& c : await(a->core->api().getConversations()))
        if (c.id == directId) {
            EXPECT_EQ(c.lastMessage->content, QStringLiteral("Tin cuối đã sửa"));
        }
}

// A group made by one member appears in the other's list at once, shown once it has a message.
TEST_F(ConversationListE2E, NewGroupReachesBothListsAndShowsWithItsFirstMessage) {
    ASSERT_TRUE(loadList(*a));
    ASSERT_TRUE(loadList(*b));
    const auto group =
        await(a->list().createGroup(QStringLiteral("Dự án Sông Hàn"), QStringList{b->userId()}));
    ASSERT_TRUE(group.has_value());
    // The creator's list holds the group as soon as the call returns; the other member learns of
    // it through the hub, hence the wait on the next line.
    ASSERT_TRUE(a->list().find(group->id).has_value());
    ASSERT_TRUE(waitUntil([&] { return b->list().find(group->id).has_value(); }));

    send(*a, group->id, QStringLiteral("Mọi người vào nhóm nhé"));
    // Looks at the filtered rows, since find() already succeeds for a group that is not shown yet.
    ASSERT_TRUE(waitUntil([&] {
        const QList<ConversationDto>& shown = b->list().filteredModel()->rows();
        return std::any_of(shown.cbegin(), shown.cend(),
                           [&](const ConversationDto& c) { return c.id == group->id; });
    }));
    EXPECT_EQ(b->list().state().conversations.first().id, group->id);
    EXPECT_TRUE(agreesWithServer(*b));
}

// A message into a conversation the list does not know reloads the list quietly.
TEST_F(ConversationListE2E, MessageForAnUnknownConversationReloadsTheList) {
    ASSERT_TRUE(loadList(*b));
    // While disconnected, `b` misses the notice about the new group, which is how its list comes
    // to lack a conversation it belongs to.
    await(b->core->hub().disconnectHub());
    const auto group = await(
        a->core->hub().createGroup(QStringLiteral("Kế toán quý IV"), QStringList{b->userId()}));
    ASSERT_TRUE(group.has_value());
    await(b->core->hub().connectHub());
    ASSERT_TRUE(b->core->hub().isConnected());
    // The group must still be unknown here, or the message below would be an ordinary update and
    // the reload would not be tested.
    ASSERT_FALSE(b->list().find(group->id).has_value());

    send(*a, group->id, QStringLiteral("Báo cáo đã gửi"));
    ASSERT_TRUE(waitUntil([&] { return b->list().find(group->id).has_value(); }));
    EXPECT_TRUE(b->list().errorText().isEmpty());
    EXPECT_TRUE(agreesWithServer(*b));
}

TEST_F(ConversationListE2E, ReconnectionReloadsTheListQuietly) {
    ASSERT_TRUE(loadList(*b));
    // Taken before the drop, so that a higher number later can only come from a new request for
    // the list.
    const int loads = server->requestCount(QStringLiteral("GET api/conversations"));
    // At least one connection has to be cut, otherwise there is no reconnection to observe.
    ASSERT_GT(server->dropUser(b->userId()), 0);
    ASSERT_TRUE(waitUntil(
        [&] { return server->requestCount(QStringLiteral("GET api/conversations")) > loads; }));
    // The request may be counted before its answer is in and the connection settled, so the hub is
    // awaited as well before the two sides are compared.
    ASSERT_TRUE(waitUntil([&] { return b->core->hub().isConnected(); }));
    EXPECT_TRUE(agreesWithServer(*b));
}

// The server's answer to a reload left before a new group and a message: both stay, in front.
TEST_F(ConversationListE2E, ChangesMadeWhileAReloadTravelsAreNotUndoneByIt) {
    ASSERT_TRUE(loadList(*a));
    devserver::ForcedRoute held{QStringLiteral("api/conversations"), "GET", 0, {}};
    held.delayMs = 4000;
    held.answerOnArrival = true;
    held.count = 1;
    server->forceRoute(held);
    const int loads = server->requestCount(QStringLiteral("GET api/conversations"));
    bool loaded = false;
    // Named: the coroutine reads its captures from the lambda, which must outlive it.
    auto loadAndNote = [&]() -> QCoro::Task<void> {
        co_await a->list().loadConversations(true);
        loaded = true;
    };
    auto load = loadAndNote();
    ASSERT_TRUE(waitUntil(
        [&] { return server->requestCount(QStringLiteral("GET api/conversations")) > loads; }));

    const auto group =
        await(a->list().createGroup(QStringLiteral("Tổ công tác mới"), QStringList{b->userId()}));
    ASSERT_TRUE(group.has_value());
    send(*b, directId, QStringLiteral("Tin đến khi danh sách đang tải"));
    ASSERT_TRUE(waitUntil([&] {
        return a->list().find(directId)->lastMessage->content ==
               QStringLiteral("Tin đến khi danh sách đang tải");
    }));
    ASSERT_FALSE(loaded) << "the held answer came back before the changes were made";

    await(std::move(load));
    ASSERT_TRUE(a->list().find(group->id).has_value());
    EXPECT_EQ(a->list().find(directId)->lastMessage->content,
              QStringLiteral("Tin đến khi danh sách đang tải"));
    EXPECT_EQ(a->list().state().conversations.first().id, directId);
    server->clearForcedRoutes();
    EXPECT_TRUE(agreesWithServer(*a));
}

TEST_F(ConversationListE2E, PinMuteAndHideReachTheServer) {
    ASSERT_TRUE(loadList(*a));
    await(a->list().pinConversation(directId, true));
    const QDateTime until = QDateTime::currentDateTime().addSecs(3600);
    await(a->list().muteConversation(directId, until));
    EXPECT_TRUE(a->list().find(directId)->isPinned);
    // Pinning also moves the row to the top.
    EXPECT_EQ(a->list().filteredModel()->rows().first().id, directId);

    ConversationDto onServer;
    for (const auto& c : await(a->core->api().getConversations()))
        if (c.id == directId) onServer = c;
    EXPECT_TRUE(onServer.isPinned);
    ASSERT_TRUE(onServer.muteEndsAt.has_value());
    // One second of difference is allowed, so a time that loses its fraction on the way still
    // passes.
    EXPECT_LE(qAbs(onServer.muteEndsAt->secsTo(until)), 1);

    await(a->list().deleteConversation(directId));
    EXPECT_FALSE(a->list().find(directId).has_value());
    // Loads once more, because a row taken out locally could return with the next answer; hiding
    // has to hold after that too.
    await(a->list().loadConversations(true));
    EXPECT_FALSE(a->list().find(directId).has_value());
}

TEST_F(ConversationListE2E, RefusedServerCallsLeaveTheListAlone) {
    ASSERT_TRUE(loadList(*a));
    server->forceRoute({QStringLiteral("api/conversations/{id}/pin"), {}, 500, {}, {}, 0, -1});
    // The failure reaches the caller as an exception, and the row must read as not pinned
    // afterwards.
    EXPECT_THROW(await(a->list().pinConversation(directId, true)), ApiException);
    EXPECT_FALSE(a->list().find(directId)->isPinned);
}

// Only a first load with nothing shown reports its failure; the retry clears it.
TEST_F(ConversationListE2E, FailedFirstLoadShowsTheErrorAndRetryRecovers) {
    // A separate client with an empty list is needed, as a failure counts as an error only while
    // nothing is shown. It signs in with the same account as `a`.
    TestClient c(server->url());
    ASSERT_TRUE(c.signIn(QStringLiteral("lan.tran")));
    server->forceRoute({QStringLiteral("api/conversations"), "GET", 503, {}, {}, 0, 1});
    // Unlike pinning, a failed load does not throw: it ends normally and leaves its message in
    // errorText().
    await(c.list().loadConversations());
    EXPECT_FALSE(c.list().isLoading());
    EXPECT_FALSE(c.list().errorText().isEmpty());
    EXPECT_TRUE(c.list().state().conversations.isEmpty());

    await(c.list().loadConversations());
    EXPECT_TRUE(c.list().errorText().isEmpty());
    EXPECT_FALSE(c.list().state().conversations.isEmpty());
}

// The list comes from the cache at once on a later start, before any server answer.
TEST_F(ConversationListE2E, LaterStartShowsTheCachedList) {
    ASSERT_TRUE(loadList(*a));
    await(a->core->conversations().flush());
    const QStringList before = summary(a->list().state().conversations);
    a->core->viewModels().clear();
    server->forceRoute({QStringLiteral("api/conversations"), "GET", 0, {}, {}, 3000, 1});
    ConversationListVM* fresh = a->core->conversationList();
    ASSERT_TRUE(waitUntil([&] { return !fresh->state().conversations.isEmpty(); }));
    EXPECT_FALSE(fresh->isLoading());
    EXPECT_EQ(summary(fresh->state().conversations), before);
}

}  // namespace
