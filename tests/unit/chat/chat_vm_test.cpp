/*
 * Drives a ChatVM through the shared fixture and checks what the screen would show. A test first
 * fills the cache and the outbox, then opens the chat, because opening is what reads them; after
 * that it calls the view model or emits hub signals and compares state, row model, outbox and
 * conversation list. Checks placed straight after an emit count on the handler having run inside
 * it, while send failures, searches and reconnects finish later and are waited for. ChatEventsTest
 * and ChatSearchTest add prepared messages for the hub and search tests.
 */
#include <QSignalSpy>
#include <cmath>

#include "chat_fixture.h"
#include "services/api_exception.h"

using namespace chat_test;
using korvi::test::await;
using korvi::test::waitUntil;

namespace {
// Compared as a whole string, so a change of wording in the view model has to be made here too.
const QString kUnreachable = QStringLiteral("Không thể kết nối máy chủ, vui lòng kiểm tra mạng");

// Each call takes a new client id, so items with equal text stay distinct. A test that expects the
// row "local-" + clientId must keep the returned item.
OutboxItem outboxItem(const QString& conversation, const QString& content) {
    OutboxItem item;
    item.clientId = newClientId();
    item.conversationId = conversation;
    item.content = content;
    item.createdAt = minute(500);
    return item;
}

// The content lives in memory, so no file has to exist on disk; sources of equal size differ only
// by name.
UploadSource bytes(const QString& name, qint64 size) {
    return UploadSource::fromBytes(name, QByteArray(size, 'x'));
}
}  // namespace

// ---- Opening ------------------------------------------------------------------------------

TEST_F(ChatTest, UnknownConversationShowsNotFoundAndLoadsNothing) {
    // The cache does hold messages for this id. The empty list below therefore comes from the
    // conversation being unknown, not from there being nothing to load.
    cache(history(3, QStringLiteral("c-missing")));
    ChatVM& chat = open(QStringLiteral("c-missing"));
    EXPECT_EQ(chat.errorText(), QStringLiteral("Không tìm thấy hội thoại"));
    EXPECT_TRUE(chat.state().messages.isEmpty());
    EXPECT_TRUE(list().openConversationId().isEmpty());
}

TEST_F(ChatTest, OpensFromTheCacheWithRestoredOutboxItemsAtTheEnd) {
    // x0 belongs to another conversation, as does the second outbox item, so the expected ids also
    // prove that both sources are filtered by conversation.
    cache(
        history(3) << message(QStringLiteral("x0"), kOther, QStringLiteral("khác"), 1, kElsewhere));
    const OutboxItem mine = outboxItem(kConv, QStringLiteral("chưa gửi"));
    outbox().enqueue(mine);
    outbox().enqueue(outboxItem(kElsewhere, QStringLiteral("nơi khác")));

    ChatVM& chat = open();
    // Cached messages come first, then the queued item, whose row id is built from its client id
    // until the server gives it a real one.
    EXPECT_EQ(ids(shown()), (QStringList{"m0", "m1", "m2", "local-" + mine.clientId}));
    EXPECT_EQ(shown().last().sendStatus, MessageSendStatus::Sending);
    // The unreachable server leaves the cached messages without an error.
    EXPECT_EQ(chat.errorText(), QString());
    // The row model and the state list must hold equal messages in the same order; many tests
    // repeat this check after a change.
    EXPECT_EQ(chat.messagesModel()->rows(), shown());
    EXPECT_EQ(list().openConversationId(), kConv);
    EXPECT_EQ(list().find(kConv)->unreadCount, 0);
}

TEST_F(ChatTest, NothingCachedAndAnUnreachableServerShowTheFailureTextAndWhatIsQueued) {
    // With no cached message the failure text appears, unlike in the test above, yet the queued
    // item is still shown as Sending.
    const OutboxItem mine = outboxItem(kConv, QStringLiteral("chưa gửi"));
    outbox().enqueue(mine);
    outbox().enqueue(outboxItem(kElsewhere, QStringLiteral("nơi khác")));
    ChatVM& chat = open();
    EXPECT_EQ(chat.errorText(), kUnreachable);
    // An ASSERT, because first() on the next line needs a non-empty list.
    ASSERT_EQ(ids(shown()), QStringList{"local-" + mine.clientId});
    EXPECT_EQ(shown().first().sendStatus, MessageSendStatus::Sending);
}

TEST_F(ChatTest, ClosingTheChatClosesTheConversationInTheList) {
    open();
    ASSERT_EQ(list().openConversationId(), kConv);
    // After the release the fixture's pointer must not be used again, so it is cleared at once.
    core->viewModels().release<ChatVM>(kConv);
    vm = nullptr;
    EXPECT_EQ(list().openConversationId(), QString());
}

// ---- Sending and echoes -------------------------------------------------------------------

TEST_F(ChatTest, AnEchoWithItsClientIdRemovesExactlyItsTwin) {
    // One cached message, m0, so the two sends land at indexes 1 and 2.
    cache(history(1));
    open();
    // The spaces are trimmed before sending. That makes both sends read "ok", so text alone cannot
    // tell the twins apart.
    ASSERT_TRUE(send(QStringLiteral("  ok  ")));
    EXPECT_EQ(vm->messageText(), QString());
    ASSERT_TRUE(send(QStringLiteral("ok")));
    ASSERT_EQ(shown().size(), 3);
    const MessageDto first = shown()[1];
    const MessageDto second = shown()[2];
    EXPECT_EQ(first.content, QStringLiteral("ok"));
    EXPECT_EQ(first.id, "local-" + *first.clientId);
    EXPECT_EQ(sent.size(), 2);

    // The echo names the second send although the first is older and has the same text. Matching
    // by text or by age would remove the wrong row.
    MessageDto echo = message(QStringLiteral("s-2"), kMe, QStringLiteral("ok"), 600);
    echo.clientId = second.clientId;
    Q_EMIT hub().messageReceived(echo);
    EXPECT_EQ(ids(shown()), (QStringList{"m0", first.id, "s-2"}));
    // The same event again changes nothing.
    Q_EMIT hub().messageReceived(echo);
    // The remaining "ok" also survives: a repeated echo is recognised by its id s-2 and does not
    // take the other send as its twin.
    EXPECT_EQ(ids(shown()), (QStringList{"m0", first.id, "s-2"}));
    EXPECT_EQ(vm->messagesModel()->rows(), shown());
}

TEST_F(ChatTest, AnEchoWithoutClientIdTakesTheOldestSendingTwinNeverAFailedOne) {
    open();
    // One queued answer, so just the first send is rejected; the test relies on the next two still
    // being Sending when the echoes arrive.
    answers = {SendResult::Rejected};
    ASSERT_TRUE(send(QStringLiteral("hi")));
    // The rejection arrives later, so it must land before the other sends go out. value(0) gives a
    // default message while the list is empty, which keeps the polling valid.
    ASSERT_TRUE(
        waitUntil([&] { return shown().value(0).sendStatus == MessageSendStatus::Failed; }));
    ASSERT_TRUE(send(QStringLiteral("hi")));
    ASSERT_TRUE(send(QStringLiteral("hi")));
    const QStringList optimistic = ids(shown());
    ASSERT_EQ(optimistic.size(), 3);

    // The cases run in order on one chat, so each expected list includes the rows added by the
    // cases before it.
    struct Case {
        const char* what;
        MessageDto echo;
        QStringList expected;
    };
    // Three echoes with the same text "hi" and no client id. Another sender or another message
    // type must rule out a match, which leaves the last one as the only echo that may replace a
    // row.
    MessageDto fromOther = message(QStringLiteral("o-1"), kOther, QStringLiteral("hi"), 600);
    MessageDto picture = message(QStringLiteral("p-1"), kMe, QStringLiteral("hi"), 601);
    picture.type = MessageType::Image;
    const MessageDto mine = message(QStringLiteral("s-1"), kMe, QStringLiteral("hi"), 602);
    const Case cases[] = {
        {"someone else's text", fromOther, optimistic + QStringList{"o-1"}},
        {"own picture", picture, optimistic + QStringList{"o-1", "p-1"}},
        {"own text", mine, QStringList{optimistic[0], optimistic[2], "o-1", "p-1", "s-1"}},
    };
    // With the rows [failed, a, b], the first two echoes are just appended, giving [failed, a, b,
    // o-1, p-1]. The third removes a, the older of the two Sending rows, giving [failed, b, o-1,
    // p-1, s-1].
    for (const Case& c : cases) {
        Q_EMIT hub().messageReceived(c.echo);
        EXPECT_EQ(ids(shown()), c.expected) << c.what;
    }
    EXPECT_EQ(shown()[0].sendStatus, MessageSendStatus::Failed);
}

TEST_F(ChatTest, AFailedMessageIsRetriedOrDiscarded) {
    open();
    // Two rejections: one for the first send and one for the retry.
    answers = {SendResult::Rejected, SendResult::Rejected};
    ASSERT_TRUE(send(QStringLiteral("một")));
    ASSERT_TRUE(
        waitUntil([&] { return shown().value(0).sendStatus == MessageSendStatus::Failed; }));

    // The count is read without waiting, so a retry must go out within the call itself. It also
    // shows that the wait below is for a second failure and not the first one still standing.
    vm->retrySend(shown()[0]);
    EXPECT_EQ(sent.size(), 2);
    ASSERT_TRUE(
        waitUntil([&] { return shown().value(0).sendStatus == MessageSendStatus::Failed; }));

    // Discarding has to empty the outbox as well as the screen, since an item left in the outbox
    // would be shown again the next time the chat opens.
    vm->discardFailed(shown()[0]);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(outbox().items().isEmpty());
}

TEST_F(ChatTest, ReplyTravelsWithTheTextAndIsCleared) {
    cache({message(QStringLiteral("m0"), kOther, QStringLiteral("câu hỏi"), 0)});
    open();
    vm->setReply(shown()[0]);
    ASSERT_TRUE(send(QStringLiteral("trả lời")));
    // The reply ends with the send, so the next message does not quote m0 again.
    EXPECT_FALSE(vm->state().replyingTo);
    const OutboxItem& item = outbox().items().last();
    // The quoted sender name and text are stored in the item beside the id, and the optimistic row
    // carries the reply id too.
    EXPECT_EQ(item.replyToMessageId, QStringLiteral("m0"));
    EXPECT_EQ(item.replyToSenderName, QStringLiteral("Lê Văn Minh"));
    EXPECT_EQ(item.replyToContent, QStringLiteral("câu hỏi"));
    EXPECT_EQ(shown().last().replyToMessageId, QStringLiteral("m0"));
}

// ---- Hub events ---------------------------------------------------------------------------

class ChatEventsTest : public ChatTest {
protected:
    // Prepares three linked messages: m1 with a reaction, m2 that quotes m1, and m3 with a poll.
    // The pinned list arrives as a hub event, so it is emitted after open(), when there is a chat
    // to receive it.
    void SetUp() override {
        ChatTest::SetUp();
        original = message(QStringLiteral("m1"), kOther, QStringLiteral("gốc"), 1);
        original.reactions = {{QStringLiteral("👍"), 2, false}};
        reply = message(QStringLiteral("m2"), kMe, QStringLiteral("trả lời"), 2);
        reply.replyToMessageId = QStringLiteral("m1");
        reply.replyToContent = QStringLiteral("gốc");
        poll = message(QStringLiteral("m3"), kOther, QStringLiteral("Ăn gì?"), 3);
        poll.type = MessageType::Poll;
        poll.poll = PollDto{QStringLiteral("Ăn gì?"), false, false, {}};
        cache({original, reply, poll});
        open();
        Q_EMIT hub().pinnedMessagesChanged({kConv, {original, poll}});
    }
    // Returns a copy, so call it again after each event. An unknown id gives a default message,
    // which makes a comparison fail instead of reading out of range.
    MessageDto shownById(const QString& id) const {
        for (const MessageDto& m : vm->state().messages)
            if (m.id == id) return m;
        return {};
    }
    // The messages as they were cached; events do not update them, so tests can use them as the
    // "before" value.
    MessageDto original, reply, poll;
};

TEST_F(ChatEventsTest, EditsReactionsPollsAndDeletionsChangeTheShownMessages) {
    // Both entries are read by index below: m1 at 0 and m3 at 1.
    ASSERT_EQ(vm->state().pinnedMessages.size(), 2);

    // The edit event arrives without reactions. The shown message takes the new text but keeps the
    // reactions it had, while the pinned copy is expected to equal the event's message.
    MessageDto edited = original;
    edited.content = QStringLiteral("đã sửa");
    edited.isEdited = true;
    edited.reactions.clear();
    Q_EMIT hub().messageEdited(edited);
    EXPECT_EQ(shownById("m1").content, QStringLiteral("đã sửa"));
    EXPECT_EQ(shownById("m1").reactions, original.reactions);
    EXPECT_EQ(vm->state().pinnedMessages[0], edited);

    // m1 had one emoji; this reaction from the signed-in user adds a second, which is also what
    // myReaction() must return.
    Q_EMIT hub().reactionUpdated(
        {QStringLiteral("m1"), kConv, kMe, QStringLiteral("❤"), QString(), false});
    ASSERT_EQ(shownById("m1").reactions.size(), 2);
    EXPECT_EQ(shownById("m1").myReaction(), QStringLiteral("❤"));

    // Works on a copy, so the fixture's poll stays open. The update must reach two places, the
    // message list and the pinned copy.
    PollDto closed = *poll.poll;
    closed.isClosed = true;
    Q_EMIT hub().pollUpdated({kConv, QStringLiteral("m3"), closed});
    EXPECT_EQ(shownById("m3").poll, closed);
    EXPECT_EQ(vm->state().pinnedMessages[1].poll, closed);

    // Deletion also replaces the quote inside m2; otherwise the deleted text could still be read
    // in the reply.
    Q_EMIT hub().messageDeleted({kConv, QStringLiteral("m1")});
    EXPECT_TRUE(shownById("m1").isDeleted);
    EXPECT_EQ(shownById("m1").content, QStringLiteral("Tin nhắn đã bị xoá"));
    EXPECT_EQ(shownById("m2").replyToContent, QStringLiteral("Tin nhắn đã bị xoá"));
    EXPECT_EQ(vm->messagesModel()->rows(), shown());

    // The event carries the whole pinned list rather than a difference, so an empty list unpins
    // everything.
    Q_EMIT hub().pinnedMessagesChanged({kConv, {}});
    EXPECT_TRUE(vm->state().pinnedMessages.isEmpty());
}

TEST_F(ChatEventsTest, TypingShowsTheNameUntilTheStopEvent) {
    // The stop event below carries the same name as this one, and the text goes back to empty
    // without waiting for a timeout.
    Q_EMIT hub().userTyping({kConv, QStringLiteral("Lê Văn Minh")});
    EXPECT_EQ(vm->typingText(), QStringLiteral("Lê Văn Minh đang nhập..."));
    Q_EMIT hub().userStoppedTyping({kConv, QStringLiteral("Lê Văn Minh")});
    EXPECT_EQ(vm->typingText(), QString());
}

TEST_F(ChatEventsTest, EventsForOtherConversationsAreIgnored) {
    ConversationDto other;
    other.id = kElsewhere;
    list().addOrUpdateConversation(other);  // known, so the list does not reload
    // An open reply to m1 gives the foreign events something to disturb: the deletion and the lock
    // below would both clear it if they were applied here.
    vm->setReply(original);
    // A copy taken before the events, to compare with afterwards.
    const ChatState before = vm->state();
    MessageDto elsewhere =
        message(QStringLiteral("x1"), kOther, QStringLiteral("khác"), 9, kElsewhere);
    Q_EMIT hub().messageReceived(elsewhere);
    // Keeps the id m1, which is shown here, and changes the conversation alone. A handler that
    // looked up messages by id without checking the conversation would fail this test.
    MessageDto editedElsewhere = original;
    editedElsewhere.conversationId = kElsewhere;
    editedElsewhere.content = QStringLiteral("khác");
    Q_EMIT hub().messageEdited(editedElsewhere);
    Q_EMIT hub().messageDeleted({kElsewhere, QStringLiteral("m1")});
    Q_EMIT hub().pollUpdated({kElsewhere, QStringLiteral("m3"), PollDto{}});
    Q_EMIT hub().pinnedMessagesChanged({kElsewhere, {}});
    Q_EMIT hub().userTyping({kElsewhere, QStringLiteral("Ai đó")});
    Q_EMIT hub().conversationLockChanged({kElsewhere, true});
    Q_EMIT hub().reactionUpdated(
        {QStringLiteral("m1"), kElsewhere, kMe, QStringLiteral("❤"), QString(), false});

    EXPECT_EQ(vm->state().messages, before.messages);
    EXPECT_EQ(vm->state().pinnedMessages, before.pinnedMessages);
    EXPECT_EQ(vm->typingText(), QString());
    EXPECT_FALSE(vm->isLocked());
    EXPECT_EQ(vm->state().replyingTo, original);
}

TEST_F(ChatEventsTest, EditTakesTheComposerAndGivesBackThePreEditText) {
    // The draft must survive everything below: two edits in a row, a cancel, and a reply that
    // interrupts an edit.
    vm->setMessageText(QStringLiteral("bản nháp"));
    vm->setReply(original);
    // Editing and replying exclude each other, so starting the edit drops the reply and puts the
    // message's text in the composer.
    vm->startEdit(reply);
    EXPECT_EQ(vm->messageText(), QStringLiteral("trả lời"));
    EXPECT_FALSE(vm->state().replyingTo);
    // Switching to another message keeps the text from before the first edit.
    vm->startEdit(original);
    // Text typed during an edit is thrown away by the cancel; the composer goes back to the draft,
    // not to the text of the first edited message.
    vm->setMessageText(QStringLiteral("gốc mới"));
    vm->cancelEdit();
    EXPECT_EQ(vm->messageText(), QStringLiteral("bản nháp"));
    EXPECT_FALSE(vm->state().editing);

    // The other direction: setting a reply ends the edit and brings the draft back.
    vm->startEdit(reply);
    vm->setReply(poll);
    EXPECT_EQ(vm->messageText(), QStringLiteral("bản nháp"));
    EXPECT_EQ(vm->state().replyingTo, poll);
    EXPECT_FALSE(vm->state().editing);
}

TEST_F(ChatEventsTest, DeletingTheEditedOrRepliedMessageEndsTheEditOrReply) {
    // Without a draft, a restored composer could not be told from one that was merely emptied.
    vm->setMessageText(QStringLiteral("bản nháp"));
    vm->startEdit(reply);
    Q_EMIT hub().messageDeleted({kConv, QStringLiteral("m2")});
    EXPECT_FALSE(vm->state().editing);
    EXPECT_EQ(vm->messageText(), QStringLiteral("bản nháp"));

    vm->setReply(original);
    // Deleting a different message of the same conversation must leave the reply alone; only the
    // deletion of m1 itself ends it.
    Q_EMIT hub().messageDeleted({kConv, QStringLiteral("m3")});
    EXPECT_EQ(vm->state().replyingTo, original);
    Q_EMIT hub().messageDeleted({kConv, QStringLiteral("m1")});
    EXPECT_FALSE(vm->state().replyingTo);
}

TEST_F(ChatEventsTest, LockWhileReplyingClearsTheReplyAndRefusesSending) {
    int uploads = 0;
    // The uploader just counts its calls. The count must stay 0, which shows that the lock is
    // checked before any bytes are sent.
    vm->setUploader(
        [&](QString, UploadSource, ApiService::UploadProgress) -> QCoro::Task<AttachmentDto> {
            ++uploads;
            AttachmentDto a;
            co_return a;
        });
    vm->setMessageText(QStringLiteral("bản nháp"));
    vm->setReply(original);
    // The lock drops the reply but keeps the typed text, so the user loses no draft.
    Q_EMIT hub().conversationLockChanged({kConv, true});
    EXPECT_TRUE(vm->isLocked());
    EXPECT_FALSE(vm->state().replyingTo);
    EXPECT_EQ(vm->messageText(), QStringLiteral("bản nháp"));

    // Locked again while an edit is open: the text from before the edit comes back.
    Q_EMIT hub().conversationLockChanged({kConv, false});
    vm->startEdit(reply);
    Q_EMIT hub().conversationLockChanged({kConv, true});
    EXPECT_FALSE(vm->state().editing);
    EXPECT_EQ(vm->messageText(), QStringLiteral("bản nháp"));

    // A refused send must leave no optimistic row behind, so the row count is compared as well as
    // the outbox.
    const qsizetype shownBefore = shown().size();
    EXPECT_FALSE(vm->sendMessage());
    EXPECT_FALSE(await(vm->sendFile(bytes(QStringLiteral("a.txt"), 10))));
    EXPECT_FALSE(await(vm->sendAlbum({bytes(QStringLiteral("a.png"), 10)})));
    EXPECT_EQ(uploads, 0);
    EXPECT_TRUE(outbox().items().isEmpty());
    EXPECT_EQ(shown().size(), shownBefore);
    EXPECT_FALSE(vm->state().uploadProgress);

    // After unlocking, the kept draft is sent without being typed again, which also shows that the
    // refused sendMessage() did not clear the composer.
    Q_EMIT hub().conversationLockChanged({kConv, false});
    EXPECT_TRUE(vm->sendMessage());
    EXPECT_EQ(outbox().items().size(), 1);
}

// ---- Composer files -----------------------------------------------------------------------

TEST_F(ChatTest, PendingFilesStopAtThirty) {
    open();
    QList<UploadSource> many;
    // 28 files leave room for two more, so the next call crosses the limit in the middle of its
    // list.
    for (int i = 0; i < 28; ++i) many << bytes(QStringLiteral("f%1.txt").arg(i), 1);
    EXPECT_EQ(vm->addPendingFiles(many), 28);
    const QList<UploadSource> five = many.mid(0, 5);
    // Adding five to 28 takes the first two and drops the rest, and the return value says how many
    // were taken. f0 and f1 are now pending twice: repeated files count towards the 30.
    EXPECT_EQ(vm->addPendingFiles(five), 2);
    EXPECT_EQ(vm->pendingFileCount(), 30);
    EXPECT_EQ(vm->addPendingFiles(five), 0);
    // f3 is pending once, so one entry goes and f4 moves from index 4 to index 3.
    vm->removePendingFile(many[3]);
    EXPECT_EQ(vm->pendingFileCount(), 29);
    EXPECT_EQ(vm->state().pendingFiles[3].name, QStringLiteral("f4.txt"));
    vm->clearPendingFiles();
    EXPECT_EQ(vm->pendingFileCount(), 0);
}

TEST_F(ChatTest, AlbumProgressClimbsInHundredthsFromZeroToOne) {
    open();
    QStringList uploaded;
    // The uploader stands in for the network: it records the order of the files and reports
    // progress in seven steps. For a.png the total is 1000 + 321 = 1321, so the steps run from 188
    // to 1321.
    vm->setUploader([&](QString, UploadSource source,
                        ApiService::UploadProgress progress) -> QCoro::Task<AttachmentDto> {
        uploaded << source.name;
        // The request carries the form around the file, so its total exceeds the file.
        const qint64 requestTotal = source.fileSize + 321;
        for (int step = 1; step <= 7; ++step) progress(requestTotal * step / 7, requestTotal);
        AttachmentDto a;
        a.id = source.name;
        co_return a;
    });
    QList<double> published;
    // stateChanged can fire for other reasons, so equal neighbours are recorded once. A step
    // backwards is still recorded and would fail the comparison below.
    QObject::connect(vm, &ChatVM::stateChanged, vm, [&] {
        const auto p = vm->state().uploadProgress;
        if (p && (published.isEmpty() || published.last() != *p)) published << *p;
    });

    // Three files of very different sizes, so progress that started again from zero with each file
    // would be seen as a drop.
    await(
        vm->sendAlbum({bytes(QStringLiteral("a.png"), 1000), bytes(QStringLiteral("b.png"), 25000),
                       bytes(QStringLiteral("c.png"), 7777)},
                      QStringLiteral("ảnh")));

    EXPECT_EQ(uploaded, (QStringList{"a.png", "b.png", "c.png"}));
    ASSERT_GE(published.size(), 3);
    EXPECT_EQ(published.first(), 0.0);
    EXPECT_EQ(published.last(), 1.0);
    for (qsizetype i = 0; i < published.size(); ++i) {
        // The tolerance is needed because hundredths are not exact in binary: 0.29 * 100 gives
        // 28.999999999999996.
        const double hundredths = published[i] * 100;
        EXPECT_NEAR(hundredths, std::round(hundredths), 1e-9) << published[i];
        if (i > 0) {
            EXPECT_GT(published[i], published[i - 1]);
        }
    }
    // Once the album is done the value is absent rather than left at 1.0.
    EXPECT_FALSE(vm->state().uploadProgress);
}

TEST_F(ChatTest, AFailedUploadClearsTheProgressAndReachesTheCaller) {
    open();
    vm->setUploader([](QString, UploadSource,
                       ApiService::UploadProgress progress) -> QCoro::Task<AttachmentDto> {
        // Reports half way before failing, so there is a progress value to clear.
        progress(50, 100);
        throw ApiException(QStringLiteral("Lỗi tải file lên"));
        // Not reached, but the co_return makes this lambda a coroutine. Without it the exception
        // would leave the call directly instead of travelling through the task.
        AttachmentDto none;
        co_return none;
    });
    EXPECT_THROW(await(vm->sendFile(bytes(QStringLiteral("a.txt"), 100))), ApiException);
    EXPECT_FALSE(vm->state().uploadProgress);
}

// ---- Paging, finding and searching --------------------------------------------------------

TEST_F(ChatTest, OfflinePagingStopsAfterAShortCachePageUntilReconnect) {
    // Pages hold 50 messages, so 120 come as 50 on opening, then 50, then 20.
    cache(history(120));
    open();
    ASSERT_EQ(shown().size(), 50);
    EXPECT_EQ(await(vm->loadOlderMessages()), 50);
    // A page shorter than 50 means that the cache has run out, and further paging stops asking it.
    EXPECT_EQ(await(vm->loadOlderMessages()), 20);
    EXPECT_EQ(shown().first().id, QStringLiteral("m0"));
    EXPECT_TRUE(vm->hasMore());  // a cache page says nothing about the server

    // An older message reaches the cache now; paging does not ask the cache again.
    cache({message(QStringLiteral("old"), kOther, QStringLiteral("cũ"), -10)});
    // 0 although an older message is now cached, since the short page has already ended cache
    // paging.
    EXPECT_EQ(await(vm->loadOlderMessages()), 0);

    // Reconnecting lifts that stop, but not necessarily at once, so paging is repeated until a
    // call returns the one older message.
    Q_EMIT hub().reconnected();
    EXPECT_TRUE(waitUntil([&] { return await(vm->loadOlderMessages()) == 1; }));
    EXPECT_EQ(shown().first().id, QStringLiteral("old"));
    EXPECT_EQ(vm->messagesModel()->rows(), shown());
}

TEST_F(ChatTest, FindMessageIndexPagesBackUntilTheMessageIsShown) {
    cache(history(200));
    open();
    // Opening shows m150 to m199. m7 is reached after three more pages of 50, and the result is an
    // index into the list as it stands after that paging.
    const int i = await(vm->findMessageIndex(QStringLiteral("m7")));
    ASSERT_GE(i, 0);
    EXPECT_EQ(shown()[i].id, QStringLiteral("m7"));
    // An id that does not exist must end with -1 when there is nothing older to load, not keep
    // paging.
    EXPECT_EQ(await(vm->findMessageIndex(QStringLiteral("nowhere"))), -1);
}

// Supplies a history with known matches and a way to read the results as ids.
class ChatSearchTest : public ChatTest {
protected:
    // Five messages match "chao"; one of them deleted and one a system message.
    QList<MessageDto> withMatches(int count) {
        // With count 50 the matches sit at 5, 20, 30, 40 and 48. 30 becomes a system message and
        // 40 a deleted one, which leaves m5, m20 and m48. count must be at least 45, or the first
        // index is negative.
        QList<MessageDto> list = history(count);
        for (int i : {count - 45, count - 30, count - 20, count - 10, count - 2})
            list[i].content = QStringLiteral("Chào buổi sáng %1").arg(i);
        list[count - 20].type = MessageType::System;
        list[count - 10] = list[count - 10].asDeleted();
        // Written after asDeleted(), so the text does match and the deleted flag alone must keep
        // the message out of the results.
        list[count - 10].content = QStringLiteral("chào đã xoá");
        return list;
    }
    // Results are indexes into the shown messages and shift when older ones are loaded, so tests
    // compare ids instead.
    QStringList matchIds() const {
        QStringList out;
        for (int i : vm->state().searchResults) out << shown()[i].id;
        return out;
    }
};

TEST_F(ChatSearchTest, NewestMatchFirstThenWrapsBothWays) {
    cache(withMatches(50));
    open();
    vm->startSearch();
    // Surrounding spaces, capitals and accents must not matter: this finds "Chào buổi sáng".
    vm->search(QStringLiteral("  CHAO "));
    ASSERT_TRUE(waitUntil([&] { return vm->searchTotal() > 0; }));
    EXPECT_EQ(matchIds(), (QStringList{"m5", "m20", "m48"}));
    // Results run from oldest to newest and the search starts at the newest, hence 3 of 3.
    EXPECT_EQ(vm->searchLabel(), QStringLiteral("3/3"));
    EXPECT_EQ(shown()[vm->currentMatchMessageIndex()].id, QStringLiteral("m48"));
    // Next from the last match wraps to the first. The two steps back then go from 1 to 3, again
    // by wrapping, and on to 2.
    vm->searchNext();
    EXPECT_EQ(vm->searchLabel(), QStringLiteral("1/3"));
    vm->searchPrevious();
    vm->searchPrevious();
    EXPECT_EQ(vm->searchLabel(), QStringLiteral("2/3"));

    // Deleting a match while searching searches again.
    Q_EMIT hub().messageDeleted({kConv, QStringLiteral("m20")});
    // The new search ends later than the deletion event, so the smaller total is waited for.
    EXPECT_TRUE(waitUntil([&] { return vm->searchTotal() == 2; }));
    EXPECT_EQ(matchIds(), (QStringList{"m5", "m48"}));

    vm->stopSearch();
    EXPECT_EQ(vm->searchLabel(), QStringLiteral("0/0"));
    EXPECT_EQ(vm->currentMatchMessageIndex(), -1);
}

TEST_F(ChatSearchTest, OnlyTheLatestInputIsSearched) {
    cache(withMatches(50));
    open();
    // Both texts are entered within one delay of 30 ms, so the second replaces the first before
    // any search starts.
    vm->setSearchDebounceMs(30);
    vm->startSearch();
    vm->search(QStringLiteral("tin 1"));
    vm->search(QStringLiteral("chào"));
    ASSERT_TRUE(waitUntil([&] { return vm->searchTotal() > 0; }));
    EXPECT_EQ(vm->searchQuery(), QStringLiteral("chào"));
    EXPECT_EQ(matchIds(), (QStringList{"m5", "m20", "m48"}));
}

TEST_F(ChatSearchTest, TheCurrentMatchStaysOnItsMessageAfterPagingBack) {
    cache(withMatches(200));
    // With 200 messages shown already the search pages nothing in itself.
    for (int i = 0; i < 150; ++i) outbox().enqueue(outboxItem(kConv, QStringLiteral("x")));
    open();
    // 50 cached messages, m150 to m199, plus the 150 queued ones.
    ASSERT_EQ(shown().size(), 200);
    vm->startSearch();
    vm->search(QStringLiteral("chao"));
    ASSERT_TRUE(waitUntil([&] { return vm->searchTotal() == 3; }));
    // Moves from the newest match, m198, to m170, so the current match is one in the middle of the
    // results.
    vm->searchPrevious();
    const QString current = shown()[vm->currentMatchMessageIndex()].id;
    EXPECT_EQ(current, QStringLiteral("m170"));

    // Fifty rows go in front, so m170 moves from index 20 to 70. A current match kept as a bare
    // index would now point at another message.
    EXPECT_EQ(await(vm->loadOlderMessages()), 50);
    EXPECT_EQ(shown()[vm->currentMatchMessageIndex()].id, current);
    EXPECT_EQ(matchIds(), (QStringList{"m155", "m170", "m198"}));
}

// Each change tells only the screen properties it changed: a keystroke in the composer must not
// make the screen read the pinned messages, pending files or search results again.
TEST_F(ChatTest, EachChangeTellsOnlyItsOwnProperties) {
    cache(chat_test::history(3));
    ChatVM& chat = open();
    // Pairs a signal with the name used in the expected lists, so a failure prints names instead
    // of pointers.
    struct Watch {
        const char* name;
        void (ChatVM::*signal)();
    };
    const QList<Watch> watched{{"messageText", &ChatVM::messageTextChanged},
                               {"pinned", &ChatVM::pinnedMessagesChanged},
                               {"pendingFiles", &ChatVM::pendingFilesChanged},
                               {"search", &ChatVM::searchChanged},
                               {"reply", &ChatVM::replyChanged},
                               {"lastOwn", &ChatVM::lastOwnMessageChanged}};
    // Runs one change and returns the names of the signals it fired, in the order of the watched
    // list. The spies exist just for this call, so earlier changes are not counted, nor is a
    // signal that comes after change() returns.
    const auto heard = [&](const std::function<void()>& change) {
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const Watch& w : watched)
            spies.push_back(std::make_unique<QSignalSpy>(&chat, w.signal));
        change();
        QStringList out;
        for (qsizetype i = 0; i < watched.size(); ++i) {
            if (!spies[i]->isEmpty()) out << QString::fromLatin1(watched[i].name);
        }
        return out;
    };
    EXPECT_EQ(heard([&] { chat.setMessageText(QStringLiteral("chào")); }),
              QStringList{"messageText"});
    EXPECT_EQ(heard([&] { chat.startSearch(); }), QStringList{"search"});
    EXPECT_EQ(heard([&] { chat.setReply(chat.state().messages.first()); }), QStringList{"reply"});
    // A message from someone else touches none of the six, although the message list itself grows.
    EXPECT_EQ(heard([&] {
                  Q_EMIT hub().messageReceived(chat_test::message(
                      QStringLiteral("n1"), chat_test::kOther, QStringLiteral("mới"), 50));
              }),
              QStringList{});
    EXPECT_EQ(heard([&] {
                  Q_EMIT hub().messageReceived(chat_test::message(
                      QStringLiteral("n2"), chat_test::kMe, QStringLiteral("của tôi"), 51));
              }),
              QStringList{"lastOwn"});
    // n2 was the newest own message, so deleting it changes that property again.
    EXPECT_EQ(heard([&] {
                  Q_EMIT hub().messageDeleted({chat_test::kConv, QStringLiteral("n2")});
              }),
              QStringList{"lastOwn"});
    // The reply set further up is still open here, and the lock clears it. Without that earlier
    // step this change would not fire the reply signal.
    EXPECT_EQ(heard([&] {
                  Q_EMIT hub().conversationLockChanged({chat_test::kConv, true});
              }),
              QStringList{"reply"});
}
