#include "dev_server.h"
#include "repositories/message_repository.h"
#include "server_state.h"
#include "two_clients_fixture.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/message_search_vm.h"
#include "viewmodels/outbox_vm.h"
#include "viewmodels/signalr_connected_vm.h"

using korvi::test::await;
using korvi::test::waitUntil;

namespace {
const QString kHistoryRoute = QStringLiteral("GET api/conversations/{id}/messages");

// The search over every message of lan.tran's client, against the demo server.
class MessageSearchE2e : public TwoClients {
protected:
    void SetUp() override {
        TwoClients::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(loadList(*a));
        search = a->core->viewModels().acquire<MessageSearchVM>();
        ASSERT_TRUE(search);
        search->setDebounceMs(10);
    }
    void TearDown() override {
        if (a) a->core->viewModels().release<MessageSearchVM>();
        TwoClients::TearDown();
    }
    // `count` messages from minh.le at the end of the conversation's history on the server.
    QStringList appendHistory(const QString& conversationId, int count,
                              const std::function<QString(int)>& text) {
        devserver::Store& store = server->state().store;
        const devserver::Conversation* c = store.conversation(conversationId);
        QString minhId;
        for (const auto& m : c->members)
            if (m.userId != a->userId()) minhId = m.userId;
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            devserver::Message m;
            m.conversationId = conversationId;
            m.senderId = minhId;
            m.content = text(i);
            ids << store.appendMessage(m).id;
        }
        return ids;
    }
    QStringList found() const {
        QStringList out;
        for (const MessageDto& m : search->found()) out << m.id;
        return out;
    }
    int rowOf(const QString& id) const {
        auto* model = search->results();
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->data(model->index(i, 0), MessageSearchModel::MessageIdRole) == id) return i;
        return -1;
    }

    MessageSearchVM* search = nullptr;
};

TEST_F(MessageSearchE2e, OpeningAResultPagesBackItsConversationSoOlderMessagesAreFound) {
    // 400 messages: the one that speaks of the invoice lies far beyond the cached newest page.
    const QStringList ids = appendHistory(directId, 400, [](int i) {
        return i == 30    ? QStringLiteral("Hoá đơn tháng trước đây anh")
               : i == 399 ? QStringLiteral("Hoá đơn mới nhé")
                          : QStringLiteral("Tin số %1").arg(i);
    });
    ChatVM* chat = a->core->viewModels().acquire<ChatVM>(directId);
    ASSERT_TRUE(waitUntil([&] { return !chat->isLoading() && !chat->isFetchingLatest(); }));
    a->core->viewModels().release<ChatVM>(directId);

    const int requests = server->requestCount(kHistoryRoute);
    search->setQuery(QStringLiteral("hoa don"));
    await(search->refresh());
    EXPECT_EQ(found(), QStringList{ids.last()});
    // Searching fetches nothing.
    EXPECT_EQ(server->requestCount(kHistoryRoute), requests);

    // Opening it pages back that conversation while online: the older one turns up too.
    const QVariant opened = search->open(rowOf(ids.last()));
    EXPECT_EQ(opened.value<MessageDto>().id, ids.last());
    EXPECT_TRUE(search->isPaging());
    ASSERT_TRUE(waitUntil([&] { return !search->isPaging(); }));
    EXPECT_EQ(found(), (QStringList{ids.last(), ids.at(30)}));
    EXPECT_GT(server->requestCount(kHistoryRoute), requests);
    // The pages were not written to the cache, which keeps the newest messages only.
    EXPECT_FALSE(await(a->core->messages().cachedLatest(directId)).isEmpty());
    MessageSearchQuery q;
    q.text = QStringLiteral("hoa don");
    EXPECT_EQ(
        await(MessageSearchRepository(a->core->database(), a->core->messages()).search(q)).size(),
        1);

    // The older pages stay findable by later words in the same session.
    search->setQuery(QStringLiteral("thang truoc"));
    await(search->refresh());
    EXPECT_EQ(found(), QStringList{ids.at(30)});
}

TEST_F(MessageSearchE2e, OfflineNothingIsFetchedAndTheOutboxIsSearchedToo) {
    ChatVM* chat = a->core->viewModels().acquire<ChatVM>(directId);
    ASSERT_TRUE(waitUntil([&] { return !chat->isLoading() && !chat->isFetchingLatest(); }));
    a->core->viewModels().release<ChatVM>(directId);
    await(a->core->hub().disconnectHub());
    ASSERT_TRUE(waitUntil([&] { return !a->core->hubConnected().connected(); }));

    OutboxItem item;
    item.clientId = newClientId();
    item.conversationId = directId;
    item.content = QStringLiteral("Chiều nay họp lúc 3 giờ ở phòng Đà Lạt");
    item.createdAt = QDateTime::currentDateTime();
    a->core->outbox()->enqueue(item);

    search->setQuery(QStringLiteral("phong da lat"));
    await(search->refresh());
    ASSERT_EQ(found(), QStringList{QStringLiteral("local-") + item.clientId});
    const int requests = server->requestCount(kHistoryRoute);
    search->open(rowOf(QStringLiteral("local-") + item.clientId));
    EXPECT_FALSE(search->isPaging());
    EXPECT_EQ(server->requestCount(kHistoryRoute), requests);
}

TEST_F(MessageSearchE2e, AMessageArrivingWhileSearchingJoinsTheResults) {
    search->setQuery(QStringLiteral("bien ban"));
    await(search->refresh());
    EXPECT_TRUE(found().isEmpty());
    ASSERT_TRUE(await(b->core->hub().sendMessage(SendMessageRequest::text(
        directId, QStringLiteral("Biên bản cuộc họp đây"), std::nullopt, newClientId()))));
    ASSERT_TRUE(waitUntil([&] { return found().size() == 1; }));
    EXPECT_EQ(search->found().first().content, QStringLiteral("Biên bản cuộc họp đây"));
}
}  // namespace
