/*
 * Forwards messages of one group into other conversations and checks what arrives there, what is
 * reported and what a retry does. The helpers first create a message of each kind in the source
 * group and read it back from the server, so a test compares the stored form and not what it sent.
 * Arrivals are found by taking the ids in a conversation before the action and looking for new
 * ones after it. The picker does no forwarding itself: it asks for each target by signal, the
 * fixture forwards the chosen messages, and the result goes back with finishStep(). Some tests
 * make the server refuse a target or the whole connection to see what stays selected.
 */
#include <QCoro/QCoroSignal>
#include <QSet>

#include "services/api_service.h"
#include "two_clients_fixture.h"
#include "viewmodels/conversation_picker_vm.h"
#include "viewmodels/message_forwarding.h"
#include "viewmodels/message_storage.h"

using korvi::test::await;
using korvi::test::waitUntil;

namespace {

// lan.tran (a) forwards messages of the team group into other conversations, through the
// hub and through the forward picker's state.
class ForwardingE2E : public TwoClients {
protected:
    void SetUp() override {
        TwoClients::SetUp();
        // A failed assertion in the base SetUp only leaves that function, so without this check
        // the code below would go on with clients that may not be ready.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(loadList(*a));
        // The tests know the groups by their names in the demo data; an empty id means the name
        // was not found and stops the test here.
        sourceId = idOf(QStringLiteral("Nhóm Phát triển ứng dụng"));
        projectId = idOf(QStringLiteral("Dự án Korvi ERP"));
        ASSERT_FALSE(sourceId.isEmpty());
        ASSERT_FALSE(projectId.isEmpty());
    }
    QString idOf(const QString& name) {
        for (const ConversationDto& c : a->list().state().conversations)
            if (c.name == name) return c.id;
        return {};
    }
    SignalRService& hub() { return a->core->hub(); }
    // Sorted by sending time, so the callers can compare the order in which messages arrived,
    // whatever order the server answers in.
    QList<MessageDto> messagesIn(const QString& id) {
        QList<MessageDto> list = await(a->core->api().getMessages(id));
        std::sort(list.begin(), list.end(),
                  [](const MessageDto& x, const MessageDto& y) { return x.sentAt < y.sentAt; });
        return list;
    }
    QSet<QString> idsIn(const QString& id) {
        QSet<QString> ids;
        for (const MessageDto& m : messagesIn(id)) ids.insert(m.id);
        return ids;
    }
    // The messages that are not among `before` (ids taken earlier), oldest first.
    QList<MessageDto> newIn(const QString& id, const QSet<QString>& before) {
        // With m1 and m2 in `before` and m1, m2, m3 on the server, the result is m3 alone. This
        // keeps the demo history of the conversation out of the checks.
        QList<MessageDto> out;
        for (const MessageDto& m : messagesIn(id))
            if (!before.contains(m.id)) out << m;
        return out;
    }
    // A picture the server already keeps (the team's album), sent again as a new file.
    AttachmentDto storedPicture() {
        for (const MessageDto& m : messagesIn(sourceId))
            for (const AttachmentDto& f : m.attachments)
                if (f.isImage()) return f;
        // Used when the group holds no picture: a made-up record is enough, because the tests pass
        // on the attachment's data and do not open the file.
        AttachmentDto f;
        f.id = QStringLiteral("f-anh");
        f.fileName = QStringLiteral("anh.png");
        f.contentType = QStringLiteral("image/png");
        f.url = QStringLiteral("api/files/f-anh");
        return f;
    }
    // Sends into the source group and gives the message as the server keeps it.
    MessageDto sent(const std::function<QCoro::Task<bool>()>& send, MessageType type) {
        // Sending yields just true or false, so the new message is recognised by an id that was
        // not there before. The callers' lambdas capture their locals by reference, which holds
        // because the call is awaited before this function returns.
        const QSet<QString> before = idsIn(sourceId);
        EXPECT_TRUE(await(send()));
        MessageDto found;
        EXPECT_TRUE(waitUntil([&] {
            const QList<MessageDto> fresh = newIn(sourceId, before);
            // Type and sender are checked too, so another kind of message or one from somebody
            // else in the group is not mistaken for it.
            for (const MessageDto& m : fresh)
                if (m.type == type && m.senderId == a->userId()) found = m;
            return !found.id.isEmpty();
        }));
        return found;
    }
    MessageDto text(const QString& content) {
        return sent([&] { return hub().sendMessage(SendMessageRequest::text(sourceId, content)); },
                    MessageType::Text);
    }
    MessageDto picture(const QString& caption) {
        const AttachmentDto file = storedPicture();
        return sent([&] { return hub().notifyFileUploaded(sourceId, file, caption); },
                    MessageType::Image);
    }
    MessageDto location() {
        LocationDto place;
        place.latitude = 16.0544;
        place.longitude = 108.2022;
        place.address = QStringLiteral("Đà Nẵng");
        return sent(
            [&] { return hub().sendMessage(SendMessageRequest::location(sourceId, place)); },
            MessageType::Location);
    }
    // The card shows the person behind client `b`, whose user id is compared again after
    // forwarding.
    MessageDto contact() {
        return sent(
            [&] {
                return hub().sendMessage(SendMessageRequest::contact(
                    sourceId, b->core->session().displayName(), b->userId()));
            },
            MessageType::Contact);
    }
    // A recording is sent as an ordinary file with a duration; the duration is set so that a test
    // can see whether forwarding keeps it.
    MessageDto voice() {
        AttachmentDto file;
        file.id = QStringLiteral("f-ghi-am");
        file.fileName = QStringLiteral("ghi_am.m4a");
        file.contentType = QStringLiteral("audio/mp4");
        file.url = QStringLiteral("api/files/f-ghi-am");
        file.sizeBytes = 2048;
        file.durationMs = 3200;
        return sent([&] { return hub().notifyFileUploaded(sourceId, file); }, MessageType::File);
    }

    QString sourceId;
    QString projectId;
};

// What each kind becomes in the target, with and without a note.
TEST_F(ForwardingE2E, EachKindArrivesAsItsOwnKindWithTheNoteWhereItBelongs) {
    const QString note = QStringLiteral("Xem giúp nhé");
    // One row of the table: a source, an optional note, and the exact list of messages the target
    // should get from them.
    struct Case {
        const char* name;
        MessageDto source;
        QString note;
        // What the target receives, in order: type and the text shown.
        QList<std::pair<MessageType, QString>> expected;
    };
    // The sources are made once and shared by the cases. The picture appears in two of them, so
    // forwarding must leave the original as it is.
    const MessageDto pic = picture(QStringLiteral("Sơ đồ cũ"));
    const MessageDto place = location();
    const MessageDto card = contact();
    const MessageDto recording = voice();
    const MessageDto words = text(QStringLiteral("Lịch họp thứ hai"));
    // A note becomes the caption of a picture, which gives one message where "Xem giúp nhé"
    // replaces "Sơ đồ cũ". A location, a card or a recording gets the note as a text message after
    // it, which gives two.
    const QList<Case> cases{
        {"picture with a note: the note is the caption", pic, note, {{MessageType::Image, note}}},
        {"picture alone keeps its caption", pic, {}, {{MessageType::Image, "Sơ đồ cũ"}}},
        {"location, then the note",
         place,
         note,
         {{MessageType::Location, place.content}, {MessageType::Text, note}}},
        {"contact card, then the note",
         card,
         note,
         {{MessageType::Contact, card.content}, {MessageType::Text, note}}},
        {"voice note alone, then the note",
         recording,
         note,
         {{MessageType::File, recording.content}, {MessageType::Text, note}}},
        {"text alone", words, {}, {{MessageType::Text, "Lịch họp thứ hai"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken again for each case, because all of them forward into the same group and earlier
        // arrivals must not be counted.
        const QSet<QString> before = idsIn(projectId);
        ASSERT_TRUE(await(message_forwarding::forwardMessage(hub(), c.source, projectId, c.note)));
        QList<MessageDto> arrived;
        ASSERT_TRUE(waitUntil([&] {
            arrived = newIn(projectId, before);
            // Waiting for at least the expected number also ends when too many arrive; the exact
            // comparison after it then fails at once instead of after a timeout.
            return arrived.size() >= c.expected.size();
        }));
        ASSERT_EQ(arrived.size(), c.expected.size());
        for (qsizetype i = 0; i < arrived.size(); ++i) {
            const MessageDto& m = arrived[i];
            EXPECT_EQ(m.type, c.expected[i].first);
            // The text a reader sees is the caption where there is one and the content otherwise.
            const QString shown = m.caption ? *m.caption : m.content;
            EXPECT_EQ(shown, c.expected[i].second);
            // The files belong to the first message. For a recording with a note that means one
            // attachment, then none on the text.
            EXPECT_EQ(m.attachments.size(), i == 0 ? c.source.attachments.size() : 0);
        }
        if (c.source.location) {
            EXPECT_EQ(arrived.first().location, c.source.location);
        }
        if (c.source.contactCard) {
            ASSERT_TRUE(arrived.first().contactCard);
            EXPECT_EQ(arrived.first().contactCard->userId, c.source.contactCard->userId);
        }
        if (!c.source.attachments.isEmpty()) {
            // The id is unchanged, so the forwarded message points to the file already stored and
            // no second copy is made.
            EXPECT_EQ(arrived.first().attachments.first().id, c.source.attachments.first().id);
            EXPECT_EQ(arrived.first().attachments.first().durationMs,
                      c.source.attachments.first().durationMs);
        }
    }
}

// A saved message leads back to its conversation, even from a list that has not loaded it yet.
TEST_F(ForwardingE2E, ASavedMessageLeadsBackToItsConversation) {
    const MessageDto words = text(QStringLiteral("Lưu để xem lại"));
    const StorageItemDto item = await(a->core->api().saveMessageToStorage(words.id, std::nullopt));
    EXPECT_EQ(item.content.value_or(QString()), words.content);
    // The item alone gives enough to jump back: the id of the message and that of its
    // conversation.
    const MessageDto jump = message_storage::sourceMessageOf(item);
    EXPECT_EQ(jump.id, words.id);
    EXPECT_EQ(jump.conversationId, sourceId);

    auto found = await(message_storage::findSourceConversation(a->list(), item));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, sourceId);
    // minh.le's list is still empty: it is loaded quietly once, then the group is found.
    ASSERT_TRUE(b->list().state().conversations.isEmpty());
    // A copy, so that its conversation id can be changed below while the rest stays valid.
    StorageItemDto shared = item;
    found = await(message_storage::findSourceConversation(b->list(), shared));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, sourceId);
    // A conversation that cannot be found gives an empty result and not an exception.
    shared.sourceConversationId = QStringLiteral("c-khong-co");
    EXPECT_FALSE(await(message_storage::findSourceConversation(b->list(), shared)));
}

// The picker's state answers each step through the screen; here the test plays the screen and
// forwards a selection of four messages as the chat does.
class PickerE2E : public ForwardingE2E {
protected:
    void SetUp() override {
        ForwardingE2E::SetUp();
        // The parent's assertions end just the parent's SetUp, so the picker is not built on a
        // failed start.
        if (HasFatalFailure()) return;
        picker = std::make_unique<ConversationPickerVM>(a->core->session(), a->core->api(), hub(),
                                                        a->list());
        // Tells the picker where the messages come from, so that it does not offer that
        // conversation as a target.
        picker->setCurrentConversationId(sourceId);
        QObject::connect(picker.get(), &ConversationPickerVM::stepRequested, picker.get(),
                         [this](int step, const QString& target, const QString& note) {
                             // Noted before the work begins, so a target whose forwarding fails is
                             // listed as well. The returned task is let go, and the coroutine
                             // carries on to its end by itself.
                             steps << target;
                             answer(step, target, note);
                         });
        QObject::connect(picker.get(), &ConversationPickerVM::errorRaised, picker.get(),
                         [this](const QString& text) { errors << text; });
    }
    // The texts are taken by value: the signal's references may be gone once the coroutine has
    // suspended.
    QCoro::Task<void> answer(int step, QString target, QString note) {
        const bool ok =
            co_await message_forwarding::forwardMessages(hub(), forwarded, target, note);
        // Called for success and failure alike, with the number of the step it answers, so the
        // picker learns the outcome of each request it made.
        picker->finishStep(step, ok);
    }
    // Keeps the order of the targets, so comparing the keys compares the sorting too.
    QStringList keysOf(const QList<ConversationPickerVM::Target>& targets) const {
        QStringList keys;
        for (const auto& t : targets) keys << t.key;
        return keys;
    }

    std::unique_ptr<ConversationPickerVM> picker;
    // To be filled before send() is called, since each step reads it again for its own target.
    QList<MessageDto> forwarded;
    QStringList steps;
    QStringList errors;
};

TEST_F(PickerE2E, OffersNeitherTheSourceNorLockedGroupsNorEmptyDirectConversations) {
    const QStringList keys = keysOf(picker->conversationTargets());
    EXPECT_FALSE(keys.contains(sourceId));
    EXPECT_TRUE(keys.contains(projectId));
    EXPECT_TRUE(keys.contains(directId));
    for (const ConversationDto& c : a->list().state().conversations) {
        // Nothing can be written in a locked group, and a direct conversation without a message is
        // not shown as an existing one.
        if (c.isLocked || (c.type == ConversationType::Direct && !c.lastMessage)) {
            EXPECT_FALSE(keys.contains(c.id)) << c.name.toStdString();
        }
    }
    // Pinned first.
    const QList<ConversationPickerVM::Target> targets = picker->conversationTargets();
    // Turns true at the first row that is not pinned; a pinned row after that is an error. Pinned,
    // pinned, plain passes, while pinned, plain, pinned fails at the third row.
    bool pinnedDone = false;
    for (const auto& t : targets) {
        if (t.conversation->isPinned) {
            EXPECT_FALSE(pinnedDone) << t.title.toStdString();
        }
        pinnedDone = pinnedDone || !t.conversation->isPinned;
    }
    // A search keeps the folded matches.
    picker->setQuery(QStringLiteral("du an"));
    EXPECT_EQ(keysOf(picker->conversationTargets()), QStringList{projectId});
    // The search is cleared so that it does not narrow the directory checked next.
    picker->setQuery({});

    // The directory: a person with a direct conversation has its key; the others "user:" ids.
    picker->loadDirectory();
    ASSERT_TRUE(waitUntil([&] { return picker->directoryLoaded(); }));
    // Both kinds of people must turn up, or the checks inside the loop could pass without having
    // looked at anything.
    bool minhSeen = false, unknownSeen = false;
    for (const auto& t : picker->directoryTargets()) {
        // The user is not offered to himself.
        EXPECT_NE(t.userId, a->userId());
        if (t.userId == b->userId()) {
            minhSeen = true;
            EXPECT_EQ(t.key, directId);
        }
        unknownSeen = unknownSeen || t.key.startsWith(QStringLiteral("user:"));
    }
    EXPECT_TRUE(minhSeen);
    EXPECT_TRUE(unknownSeen);
    // The same person in both tabs is one selection.
    picker->toggle(directId);
    EXPECT_EQ(picker->selectedCount(), 1);
    // One target gives the plain label; the number appears from the second on.
    EXPECT_EQ(picker->sendLabel(), QStringLiteral("Gửi"));
    picker->toggle(projectId);
    EXPECT_EQ(picker->sendLabel(), QStringLiteral("Gửi (2)"));
}

// Four messages to three targets; the second refuses. The others get all four and the note in
// order, the refusing one nothing; it stays selected and a retry reaches only it.
TEST_F(PickerE2E, OneRefusingTargetIsReportedAndRetriedAloneWhileTheOthersGetEverything) {
    // Elements in braces are evaluated from left to right, so the four messages are sent in this
    // order, which is also the order expected in the targets.
    forwarded = {text(QStringLiteral("Một")), picture(QStringLiteral("Hai")), location(),
                 text(QStringLiteral("Bốn"))};
    QString refusing;
    // Any direct conversation other than the one with Minh will do; if there are several, the last
    // one is used.
    for (const auto& t : picker->conversationTargets())
        if (t.conversation->type == ConversationType::Direct && t.key != directId) refusing = t.key;
    ASSERT_FALSE(refusing.isEmpty());
    // They are selected in this order, and the steps are expected in the same order.
    const QStringList targets{directId, refusing, projectId};
    QHash<QString, QSet<QString>> before;
    for (const QString& id : targets) {
        before.insert(id, idsIn(id));
        picker->toggle(id);
    }
    ASSERT_EQ(picker->selectedCount(), 3);
    // From here on the server turns down messages in this one conversation, while the connection
    // and the other targets keep working.
    server->refuseMessagesIn(refusing);
    const QString refusingTitle = a->list().find(refusing)->name;

    // The note is padded with spaces on purpose; it arrives as "Ghi chú".
    const QVariantMap first = await(picker->send(QStringLiteral("  Ghi chú  ")));
    EXPECT_FALSE(first.value("ok").toBool());
    // All three targets were tried, so the refusal of the second did not stop the third.
    EXPECT_EQ(steps, targets);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Không gửi được tới ") + refusingTitle +
                                  QStringLiteral(", hãy thử lại")});
    // The two targets that succeeded have left the selection, which is what makes a second send()
    // a retry of the failed one.
    EXPECT_EQ(picker->selectedKeys(), QStringList{refusing});
    EXPECT_FALSE(picker->sending());
    // Five texts from four messages: with several messages the picture keeps its caption "Hai" and
    // the note follows at the end as a message of its own.
    const QStringList expected{"Một", "Hai", forwarded[2].content, "Bốn", "Ghi chú"};
    for (const QString& id : {directId, projectId}) {
        QStringList shown;
        ASSERT_TRUE(waitUntil([&] {
            // Rebuilt on every poll, otherwise the texts of earlier polls would be counted again.
            shown.clear();
            for (const MessageDto& m : newIn(id, before.value(id)))
                shown << (m.caption ? *m.caption : m.content);
            return shown.size() >= expected.size();
        }));
        EXPECT_EQ(shown, expected);
    }
    // Read after the other targets have everything, so the step for this one is long over.
    EXPECT_TRUE(newIn(refusing, before.value(refusing)).isEmpty());

    server->refuseMessagesIn(refusing, false);
    steps.clear();
    errors.clear();
    // Nothing is selected again in between: the retry relies on what the first attempt left
    // selected.
    const QVariantMap retry = await(picker->send(QStringLiteral("Ghi chú")));
    EXPECT_TRUE(retry.value("ok").toBool());
    EXPECT_EQ(steps, QStringList{refusing});
    EXPECT_TRUE(errors.isEmpty());
    const QVariantList sent = retry.value("sent").toList();
    ASSERT_EQ(sent.size(), 1);
    // The result names the conversations reached by this call, so the two from the first attempt
    // are not in it.
    EXPECT_EQ(sent.first().toMap().value("name").toString(), refusingTitle);
    ASSERT_TRUE(waitUntil(
        [&] { return newIn(refusing, before.value(refusing)).size() == expected.size(); }));
}

// A person without a direct conversation gets one opened before the step; offline nothing runs.
TEST_F(PickerE2E, APersonWithoutAConversationGetsOneAndOfflineNothingIsSent) {
    forwarded = {text(QStringLiteral("Chào bạn mới"))};
    picker->loadDirectory();
    ASSERT_TRUE(waitUntil([&] { return picker->directoryLoaded(); }));
    // An entry whose key starts with "user:" is a person for whom no conversation exists yet; the
    // last such entry is used.
    std::optional<ConversationPickerVM::Target> stranger;
    for (const auto& t : picker->directoryTargets())
        if (t.key.startsWith(QStringLiteral("user:"))) stranger = t;
    ASSERT_TRUE(stranger);
    picker->toggle(stranger->key);

    server->refuseHubConnections(60000);
    // Comes after the refusal of new connections, so that the client cannot reconnect before the
    // send is tried.
    server->dropUser(a->userId());
    ASSERT_TRUE(waitUntil([&] { return !hub().isConnected(); }));
    // The missing connection is noticed before any step is requested. The selection stays, so the
    // same send can be repeated later.
    EXPECT_FALSE(await(picker->send({})).value("ok").toBool());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Mất kết nối, vui lòng thử lại")});
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(picker->selectedCount(), 1);

    server->refuseHubConnections(0);
    // The client reconnects by its own attempts, which can take a while after refusals, so the
    // limit is set higher here.
    ASSERT_TRUE(waitUntil([&] { return hub().isConnected(); }, 15000));
    const QVariantMap result = await(picker->send({}));
    ASSERT_TRUE(result.value("ok").toBool());
    ASSERT_EQ(steps.size(), 1);
    // The step carries the id of the newly opened conversation and not the "user:" key. The list
    // of `a` must know it by then, as no wait comes before this lookup.
    const auto opened = a->list().find(steps.first());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->name, stranger->title);
    // The result reports the real conversation too, so the screen can go on to open it.
    EXPECT_EQ(result.value("sent").toList().first().toMap().value("id").toString(), opened->id);
}

}  // namespace
