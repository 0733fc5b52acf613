#include <QAbstractItemModelTester>
#include <QSet>

// The fixture uses the REST service without including it; tests read the server's state.
#include "server_state.h"
#include "services/api_service.h"
#include "two_clients_fixture.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/outbox_vm.h"

using korvi::test::await;
using korvi::test::waitUntil;

namespace {

int countOf(const QList<MessageDto>& messages, const QString& content) {
    return int(std::count_if(messages.cbegin(), messages.cend(),
                             [&](const MessageDto& m) { return m.content == content; }));
}

// Two clients, each with the chat of a conversation open as a screen would hold it.
class ChatE2ETest : public TwoClients {
protected:
    void TearDown() override {
        for (const auto& [client, id] : m_open) client->core->viewModels().release<ChatVM>(id);
        m_testers.clear();
        TwoClients::TearDown();
    }

    ChatVM& openChat(TestClient& client, const QString& id) {
        EXPECT_TRUE(loadList(client));
        auto* chat = client.core->viewModels().acquire<ChatVM>(id);
        m_open.append({&client, id});
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
            chat->messagesModel(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        EXPECT_TRUE(waitUntil([chat] { return !chat->isLoading() && !chat->isFetchingLatest(); }));
        return *chat;
    }

    static bool send(ChatVM& chat, const QString& text) {
        chat.setMessageText(text);
        return chat.sendMessage();
    }

    // The confirmed message with that text is shown exactly once and nothing optimistic is left.
    static bool confirmedOnce(const ChatVM& chat, const QString& text) {
        const QList<MessageDto>& shown = chat.state().messages;
        if (countOf(shown, text) != 1) return false;
        return std::none_of(shown.cbegin(), shown.cend(),
                            [](const MessageDto& m) { return m.sendStatus.has_value(); });
    }

    QString conversationNamed(TestClient& client, const QString& name) {
        for (const ConversationDto& c : client.list().state().conversations)
            if (c.name == name) return c.id;
        return {};
    }

private:
    QList<std::pair<TestClient*, QString>> m_open;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
};

TEST_F(ChatE2ETest, ASentTextIsReplacedByItsEchoAndReachesTheOtherChat) {
    ChatVM& chatA = openChat(*a, directId);
    ChatVM& chatB = openChat(*b, directId);
    const QString text = QStringLiteral("Xin chào từ Lan");

    ASSERT_TRUE(send(chatA, text));
    const MessageDto optimistic = chatA.state().messages.last();
    EXPECT_EQ(optimistic.id, "local-" + optimistic.clientId.value_or(QString()));
    EXPECT_EQ(optimistic.sendStatus, MessageSendStatus::Sending);

    ASSERT_TRUE(waitUntil([&] { return confirmedOnce(chatA, text); }));
    const MessageDto echo = chatA.state().messages.last();
    EXPECT_EQ(echo.content, text);
    EXPECT_FALSE(echo.id.startsWith(QStringLiteral("local-")));
    EXPECT_EQ(echo.clientId, optimistic.clientId);
    EXPECT_EQ(chatA.messagesModel()->rows(), chatA.state().messages);

    ASSERT_TRUE(waitUntil([&] { return countOf(chatB.state().messages, text) == 1; }));
    EXPECT_EQ(chatB.state().messages.last().id, echo.id);
    EXPECT_TRUE(a->core->outbox()->items().isEmpty());
}

TEST_F(ChatE2ETest, TypingShowsInTheOtherChatUntilItStops) {
    ChatVM& chatA = openChat(*a, directId);
    ChatVM& chatB = openChat(*b, directId);
    chatA.setTypingStopMs(300);
    const QString typing = QStringLiteral("Trần Thị Lan đang nhập...");

    chatA.setMessageText(QStringLiteral("đang gõ"));
    chatA.onTyping();
    ASSERT_TRUE(waitUntil([&] { return chatB.typingText() == typing; }));
    EXPECT_TRUE(waitUntil([&] { return chatB.typingText().isEmpty(); }));

    // Closing the chat ends the typing that it announced.
    chatA.setTypingStopMs(60'000);
    chatA.onTyping();
    ASSERT_TRUE(waitUntil([&] { return chatB.typingText() == typing; }));
    a->core->viewModels().release<ChatVM>(directId);
    EXPECT_TRUE(waitUntil([&] { return chatB.typingText().isEmpty(); }));
}

TEST_F(ChatE2ETest, ATextWrittenOfflineIsDeliveredOnceAfterReconnecting) {
    ChatVM& chatA = openChat(*a, directId);
    ChatVM& chatB = openChat(*b, directId);
    const QString text = QStringLiteral("Gửi khi mất mạng");

    await(a->core->hub().disconnectHub());
    ASSERT_TRUE(send(chatA, text));
    QTest::qWait(100);
    EXPECT_EQ(chatA.state().messages.last().sendStatus, MessageSendStatus::Sending);
    EXPECT_EQ(a->core->outbox()->items().size(), 1);

    await(a->core->hub().connectHub());
    ASSERT_TRUE(waitUntil([&] { return confirmedOnce(chatA, text); }));
    ASSERT_TRUE(waitUntil([&] { return countOf(chatB.state().messages, text) == 1; }));
    const QList<MessageDto> stored = await(b->core->api().getMessages(directId));
    EXPECT_EQ(countOf(stored, text), 1);
}

// As at a start from the cache: the chat has loaded before the hub is up.
TEST_F(ChatE2ETest, AChatLoadedBeforeTheHubConnectsIsMarkedReadOnceItIs) {
    await(a->core->hub().disconnectHub());
    ASSERT_TRUE(await(b->core->hub().sendMessage(SendMessageRequest::text(
        directId, QStringLiteral("Chị đọc chưa?"), std::nullopt, newClientId()))));
    openChat(*a, directId);
    const auto readByA = [&] {
        return server->state().store.conversation(directId)->member(a->userId())->lastReadAt;
    };
    const QDateTime before = readByA();

    await(a->core->hub().connectHub());
    ASSERT_TRUE(waitUntil([&] { return readByA() > before; }));
}

TEST_F(ChatE2ETest, AReconnectCatchesUpWhatWasSentMeanwhile) {
    ChatVM& chatA = openChat(*a, directId);
    ChatVM& chatB = openChat(*b, directId);
    const QString text = QStringLiteral("Gửi lúc Lan vắng mặt");

    // Lan's link goes dead: what the server sends her now is lost.
    ASSERT_GT(server->silenceUser(a->userId()), 0);
    ASSERT_TRUE(send(chatB, text));
    ASSERT_TRUE(waitUntil([&] { return confirmedOnce(chatB, text); }));
    QTest::qWait(100);
    ASSERT_EQ(countOf(chatA.state().messages, text), 0);

    server->dropUser(a->userId());
    ASSERT_TRUE(waitUntil([&] { return countOf(chatA.state().messages, text) == 1; }));
    EXPECT_EQ(chatA.state().messages.last().content, text);
    EXPECT_EQ(chatA.messagesModel()->rows(), chatA.state().messages);
}

TEST_F(ChatE2ETest, AServerFailureWithNothingCachedShowsItsText) {
    devserver::ForcedRoute failure;
    failure.path = QStringLiteral("api/conversations/{id}/messages");
    failure.method = "GET";
    failure.status = 500;
    server->forceRoute(failure);
    ChatVM& chat = openChat(*a, directId);
    EXPECT_EQ(chat.errorText(), QStringLiteral("Lỗi tải tin nhắn (mã 500)"));
    EXPECT_TRUE(chat.state().messages.isEmpty());
}

TEST_F(ChatE2ETest, OpeningShowsTheCacheAtOnceThenTheServerPage) {
    {
        ChatVM& first = openChat(*a, directId);
        ASSERT_FALSE(first.state().messages.isEmpty());
        a->core->viewModels().release<ChatVM>(directId);
        await(a->core->messages().flush());
    }
    // Written while Lan is away, so only the server has it.
    await(a->core->hub().disconnectHub());
    const QString text = QStringLiteral("Chỉ máy chủ có tin này");
    SendMessageRequest request = SendMessageRequest::text(directId, text);
    ASSERT_TRUE(await(b->core->hub().sendMessage(request)));

    devserver::ForcedRoute slow;
    slow.path = QStringLiteral("api/conversations/{id}/messages");
    slow.method = "GET";
    slow.delayMs = 800;
    server->forceRoute(slow);
    auto* chat = a->core->viewModels().acquire<ChatVM>(directId);
    QAbstractItemModelTester tester(chat->messagesModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(waitUntil([&] { return !chat->isLoading(); }));
    EXPECT_TRUE(chat->isFetchingLatest());
    EXPECT_FALSE(chat->state().messages.isEmpty());
    EXPECT_EQ(countOf(chat->state().messages, text), 0);

    ASSERT_TRUE(waitUntil([&] { return !chat->isFetchingLatest(); }));
    EXPECT_EQ(chat->state().messages.last().content, text);
    EXPECT_EQ(chat->errorText(), QString());
    a->core->viewModels().release<ChatVM>(directId);
}

TEST_F(ChatE2ETest, PagingBackOnlineReachesTheStartAndSearchCoversIt) {
    ChatVM& chat = openChat(*a, directId);
    ASSERT_EQ(chat.state().messages.size(), 50);
    ASSERT_TRUE(chat.hasMore());
    // The oldest searchable text, read straight from the server (newest first).
    const QList<MessageDto> older =
        await(a->core->api().getMessages(directId, chat.state().messages.first().sentAt));
    std::optional<MessageDto> oldest;
    for (const MessageDto& m : older) {
        if (m.type == MessageType::Text && !m.isDeleted && !m.content.isEmpty()) oldest = m;
    }
    ASSERT_TRUE(oldest);
    bool spinnerShown = false;
    QObject::connect(&chat, &ChatVM::stateChanged, &chat,
                     [&] { spinnerShown = spinnerShown || chat.isLoadingOlder(); });

    chat.setSearchDebounceMs(0);
    chat.startSearch();
    chat.search(oldest->content);
    ASSERT_TRUE(waitUntil([&] { return chat.searchTotal() > 0; }));
    EXPECT_TRUE(spinnerShown);
    EXPECT_FALSE(chat.isLoadingOlder());
    EXPECT_FALSE(chat.hasMore());
    const QList<MessageDto>& shown = chat.state().messages;
    EXPECT_EQ(shown.size(), 50 + older.size());
    EXPECT_TRUE(chat.state().searchResults.contains(
        int(std::find_if(shown.cbegin(), shown.cend(),
                         [&](const MessageDto& m) { return m.id == oldest->id; }) -
            shown.cbegin())));
    QSet<QString> ids;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        ids.insert(shown[i].id);
        if (i > 0) {
            EXPECT_LE(shown[i - 1].sentAt, shown[i].sentAt);
        }
    }
    EXPECT_EQ(ids.size(), shown.size());
    EXPECT_EQ(await(chat.loadOlderMessages()), 0);
}

TEST_F(ChatE2ETest, AChatClosedWhileLoadingStopsQuietly) {
    ASSERT_TRUE(loadList(*a));
    devserver::ForcedRoute slow;
    slow.path = QStringLiteral("api/conversations/{id}/messages");
    slow.method = "GET";
    slow.delayMs = 300;
    server->forceRoute(slow);
    server->resetRequestCounts();
    a->core->viewModels().acquire<ChatVM>(directId);
    ASSERT_TRUE(waitUntil([&] {
        return server->requestCount(QStringLiteral("GET api/conversations/{id}/messages")) == 1;
    }));
    a->core->viewModels().release<ChatVM>(directId);
    EXPECT_EQ(a->list().openConversationId(), QString());
    QTest::qWait(500);
    EXPECT_EQ(a->list().openConversationId(), QString());
}

TEST_F(ChatE2ETest, ALockedConversationRefusesEveryActionButReactionsWithoutACall) {
    ASSERT_TRUE(loadList(*a));
    const QString locked = conversationNamed(*a, QStringLiteral("Thông báo công ty"));
    ASSERT_FALSE(locked.isEmpty());
    ChatVM& chat = openChat(*a, locked);
    ASSERT_TRUE(chat.isLocked());
    ASSERT_FALSE(chat.state().messages.isEmpty());
    const MessageDto target = chat.state().messages.last();
    LocationDto place;
    place.latitude = 21.02851;
    place.longitude = 105.80482;

    server->resetRequestCounts();
    EXPECT_FALSE(send(chat, QStringLiteral("không được gửi")));
    EXPECT_FALSE(await(chat.editMessage(target, QStringLiteral("sửa"))));
    EXPECT_FALSE(await(chat.deleteMessage(target)));
    EXPECT_FALSE(await(chat.togglePin(target)));
    EXPECT_FALSE(await(chat.votePoll(target, {QStringLiteral("o1")})));
    EXPECT_FALSE(await(chat.closePoll(target)));
    EXPECT_FALSE(await(chat.createPoll(QStringLiteral("Hỏi?"), {"A", "B"}, false)));
    EXPECT_FALSE(await(chat.sendLocation(place)));
    EXPECT_FALSE(await(chat.sendContact(b->userId(), QStringLiteral("Lê Văn Minh"))));
    await(chat.toggleReaction(target, QStringLiteral("👍")));

    for (const char* method : {"SendMessage", "EditMessage", "DeleteMessage", "PinMessage",
                               "UnpinMessage", "VotePoll", "ClosePoll", "CreatePoll"})
        EXPECT_EQ(server->requestCount(QStringLiteral("HUB ") + QLatin1String(method)), 0)
            << method;
    EXPECT_EQ(server->requestCount(QStringLiteral("HUB ToggleReaction")), 1);
    EXPECT_TRUE(a->core->outbox()->items().isEmpty());
}

// A poll made in one client is voted, re-voted and closed from both; every step reaches the
// other client's chat, and a closed poll takes no more votes.
TEST_F(ChatE2ETest, APollIsCreatedVotedChangedAndClosedAcrossTwoClients) {
    ChatVM& chatA = openChat(*a, directId);
    ChatVM& chatB = openChat(*b, directId);
    const QString question = QStringLiteral("Trưa nay ăn gì?");
    const auto pollIn = [&](const ChatVM& chat) -> std::optional<MessageDto> {
        for (const MessageDto& m : chat.state().messages)
            if (m.poll && m.poll->question == question && !m.sendStatus) return m;
        return std::nullopt;
    };
    const auto votesOf = [&](const ChatVM& chat, const QString& userId) {
        const std::optional<MessageDto> m = pollIn(chat);
        return m ? m->poll->optionIdsVotedBy(userId) : QStringList();
    };

    ASSERT_TRUE(
        await(chatA.createPoll(question, {QStringLiteral("Cơm"), QStringLiteral("Phở")}, false)));
    ASSERT_TRUE(waitUntil([&] { return pollIn(chatA) && pollIn(chatB); }));
    const QList<PollOptionDto> options = pollIn(chatB)->poll->options;
    ASSERT_EQ(options.size(), 2);

    ASSERT_TRUE(await(chatB.votePoll(*pollIn(chatB), {options.at(0).id})));
    ASSERT_TRUE(
        waitUntil([&] { return votesOf(chatA, b->userId()) == QStringList{options.at(0).id}; }));
    ASSERT_TRUE(await(chatB.votePoll(*pollIn(chatB), {options.at(1).id})));
    ASSERT_TRUE(
        waitUntil([&] { return votesOf(chatA, b->userId()) == QStringList{options.at(1).id}; }));
    ASSERT_TRUE(await(chatA.votePoll(*pollIn(chatA), {options.at(1).id})));
    ASSERT_TRUE(waitUntil([&] { return pollIn(chatB)->poll->voterCount() == 2; }));
    EXPECT_EQ(pollIn(chatB)->poll->options.at(1).voterIds.size(), 2);
    EXPECT_TRUE(pollIn(chatB)->poll->options.at(0).voterIds.isEmpty());

    // Only its author closes it in a direct conversation.
    EXPECT_FALSE(await(chatB.closePoll(*pollIn(chatB))));
    const QString pollId = pollIn(chatA)->id;
    for (const auto& m : server->state().store.messages(directId)) {
        if (m.id == pollId) {
            EXPECT_FALSE(m.poll->isClosed);
        }
    }
    ASSERT_TRUE(await(chatA.closePoll(*pollIn(chatA))));
    ASSERT_TRUE(waitUntil([&] { return pollIn(chatB)->poll->isClosed; }));
    EXPECT_FALSE(await(chatB.votePoll(*pollIn(chatB), {options.at(0).id})));
    EXPECT_EQ(votesOf(chatB, b->userId()), QStringList{options.at(1).id});
}

}  // namespace
