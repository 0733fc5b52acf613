// A burst of hub events taken in one event-loop turn ends where the same events end when each
// has a turn of its own: in the list and its tab models, in the open chat and in the cache.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <memory>

#include "chat_fixture.h"
#include "repositories/conversation_repository.h"

namespace {

using namespace chat_test;

// The step tables at the end write this id as the literal "c-3", so both must change together.
const QString kGroup = QStringLiteral("c-3");

// One action on a client. message stays empty for Read, Lock and Unlock, which concern a whole
// conversation. The pointers refer to string literals, so they remain valid for the whole run.
struct Step {
    enum Kind { Receive, ReceiveOwn, Edit, Delete, React, Read, Lock, Unlock } kind;
    const char* conversation;
    const char* message;
};

// name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct BurstCase {
    const char* name;
    QList<Step> steps;
};

// A complete client with its own cache folder, stores and clock. Two of them built in one test
// start from equal data and share nothing, so a difference at the end comes from how the steps
// were delivered.
class Client {
public:
    // The order matters: identity and write delays first, then the conversations, then the
    // messages, and the chat last, as it opens from what was stored before.
    Client() {
        core = std::make_unique<ClientCore>(
            ClientCoreConfig{QUrl(QStringLiteral("http://127.0.0.1:9/")), true, folder.path()},
            secure, prefs);
        // Signs in as kMe, the sender that ReceiveOwn uses, so those messages count as the
        // client's own.
        core->session().setIdentity(kMe, QStringLiteral("Trần Thị Lan"), QString());
        core->messages().setWriteDelayMs(0);
        core->conversations().setWriteDelayMs(0);
        // The list comes from the cache, so that it writes its changes back.
        QList<ConversationDto> seed;
        // The three conversations differ in what the list sorts and filters by: one direct, one
        // direct and pinned, one group.
        for (const QString& id : {kConv, kElsewhere, kGroup}) {
            ConversationDto c;
            c.id = id;
            c.name = id == kGroup ? QStringLiteral("Nhóm kế toán") : QStringLiteral("Minh ") + id;
            c.type = id == kGroup ? ConversationType::Group : ConversationType::Direct;
            c.isPinned = id == kElsewhere;
            // Needed for the conversation to be listed at all; expectedRows() leaves out those
            // without a last message.
            c.lastMessage =
                message(id + QStringLiteral("-last"), kOther, QStringLiteral("cũ"), 0, id);
            seed << c;
        }
        core->conversations().save(seed);
        korvi::test::await(core->conversations().flush());
        // The list fills from the cache later than the flush, and the chat must not be opened
        // before its conversation is known.
        korvi::test::waitUntil([this] { return list().state().conversations.size() == 3; });
        // Gives the messages m0 to m4 that some steps edit, react to or delete.
        core->messages().save(history(5));
        korvi::test::await(core->messages().flush());
        chat = core->viewModels().acquire<ChatVM>(kConv);
        // Waits for both loads, so that no late result lands between the steps and makes the two
        // clients differ by chance.
        korvi::test::waitUntil([this] { return !chat->isLoading() && !chat->isFetchingLatest(); });
        // Attached after the first load. From here on Qt checks every insert, move and removal
        // that the three list models announce, and aborts on one that does not fit the rows.
        for (ConversationListModel* m :
             {list().filteredModel(), list().directModel(), list().groupModel()})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                m, QAbstractItemModelTester::FailureReportingMode::Fatal));
    }
    // The testers go first, while the models they watch still exist. The chat is released next,
    // and a last cache read is awaited before the members are destroyed.
    ~Client() {
        testers.clear();
        core->viewModels().release<ChatVM>(kConv);
        korvi::test::await(core->conversations().cached());
    }

    ConversationListVM& list() { return *core->conversationList(); }

    // Performs the step at once and does not run the event loop. Whether steps share a turn is
    // left to the caller, and that is the one thing the two clients do differently.
    void apply(const Step& s) {
        SignalRService& hub = core->hub();
        const QString conversation = QString::fromLatin1(s.conversation);
        const QString id = QString::fromLatin1(s.message);
        switch (s.kind) {
            case Step::Receive:
            case Step::ReceiveOwn:
                // The clock starts at 10, so the first arrival is at minute 11, later than the
                // seeded last message at minute 0. As each client counts for itself, equal steps
                // give equal times.
                Q_EMIT hub.messageReceived(message(id, s.kind == Step::Receive ? kOther : kMe,
                                                   QStringLiteral("mới ") + id, ++clock,
                                                   conversation));
                break;
            case Step::Edit: {
                // Built from scratch with a fixed sender and minute 1, not from the message the
                // client holds. Both clients get the same event, so their results can still be
                // compared.
                MessageDto edited =
                    message(id, kOther, QStringLiteral("đã sửa ") + id, 1, conversation);
                edited.isEdited = true;
                Q_EMIT hub.messageEdited(edited);
                break;
            }
            case Step::Delete:
                Q_EMIT hub.messageDeleted({conversation, id});
                break;
            case Step::React: {
                ReactionDto r;
                r.messageId = id;
                r.conversationId = conversation;
                r.userId = kOther;
                r.emoji = QStringLiteral("👍");
                Q_EMIT hub.reactionUpdated(r);
                break;
            }
            // Reading is the user's own action, so it calls the list directly instead of emitting
            // a hub signal.
            case Step::Read:
                list().markRead(conversation);
                break;
            case Step::Lock:
            case Step::Unlock:
                Q_EMIT hub.conversationLockChanged({conversation, s.kind == Step::Lock});
                break;
        }
    }

    // Everything the client ends with, cache included.
    struct Outcome {
        // filtered is what the list's state holds and shown is what its model holds; they are kept
        // apart so that the test can compare them.
        QList<ConversationDto> conversations, filtered, shown, direct, groups, cachedList;
        QList<MessageDto> messages, chatRows;
        QHash<QString, QList<MessageDto>> cachedMessages;
        bool locked = false;
    };
    Outcome outcome() {
        // Updates put off to the next turn have to run before the flushes. In the other order the
        // last changes of a burst could be missing from the cache that is read below.
        QCoreApplication::processEvents();
        korvi::test::await(core->conversations().flush());
        korvi::test::await(core->messages().flush());
        Outcome o;
        o.conversations = list().state().conversations;
        o.filtered = list().state().filtered;
        o.shown = list().filteredModel()->rows();
        o.direct = list().directModel()->rows();
        o.groups = list().groupModel()->rows();
        o.cachedList = korvi::test::await(core->conversations().cached());
        o.messages = chat->state().messages;
        o.chatRows = chat->messagesModel()->rows();
        o.locked = chat->isLocked();
        // Reads all three conversations, including the two without an open chat, since arrivals
        // there must reach the cache as well.
        for (const QString& id : {kConv, kElsewhere, kGroup})
            o.cachedMessages.insert(id, korvi::test::await(core->messages().cachedLatest(id)));
        return o;
    }

    // Members are destroyed from last to first, so core goes before the preferences, the secure
    // store and the folder it was built with. Keep it declared after them.
    QTemporaryDir folder;
    MemorySecureStore secure;
    MemoryPreferences prefs;
    std::unique_ptr<ClientCore> core;
    // Borrowed from the view-model store: acquired in the constructor and released in the
    // destructor.
    ChatVM* chat = nullptr;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    int clock = 10;
};

// What the list shows, worked out from the whole list: pinned first, then list order, only
// conversations with a last message.
QList<ConversationDto> expectedRows(const QList<ConversationDto>& all,
                                    std::optional<ConversationType> type) {
    // Two lists filled in one pass keep the list order inside each group. The seed order kConv,
    // kElsewhere (pinned), kGroup thus becomes kElsewhere, kConv, kGroup.
    QList<ConversationDto> pinned, others;
    for (const ConversationDto& c : all) {
        // Without a type both kinds pass, as in the main list; with one, the result is what that
        // tab should show.
        if (!c.lastMessage || (type && c.type != *type)) continue;
        (c.isPinned ? pinned : others).append(c);
    }
    return pinned + others;
}

// Holds no state of its own, as the test body builds both clients.
class HubBurst : public ::testing::TestWithParam<BurstCase> {};

// One client takes all steps without returning to the event loop, the other gets a turn after each
// step. Their outcomes must match in the list, the open chat and the cache.
TEST_P(HubBurst, EndsAsTheSameEventsOneTurnEach) {
    Client burst;
    Client single;
    for (const Step& s : GetParam().steps) burst.apply(s);
    for (const Step& s : GetParam().steps) {
        single.apply(s);
        QCoreApplication::processEvents();
    }
    const Client::Outcome a = burst.outcome();
    const Client::Outcome b = single.outcome();

    EXPECT_EQ(a.conversations, b.conversations);
    EXPECT_EQ(a.filtered, b.filtered);
    // Checks each client against its own cache, so a change that was shown but not written back is
    // found even if both clients missed it.
    EXPECT_EQ(a.cachedList, a.conversations);
    EXPECT_EQ(b.cachedList, b.conversations);
    EXPECT_EQ(a.messages, b.messages);
    EXPECT_EQ(a.chatRows, a.messages);
    EXPECT_EQ(a.locked, b.locked);
    EXPECT_EQ(a.cachedMessages, b.cachedMessages);
    // Comparing the clients with each other cannot reveal a mistake that both make. Each is
    // therefore also measured against rows worked out independently from its full conversation
    // list.
    for (const Client::Outcome* o : {&a, &b}) {
        EXPECT_EQ(o->filtered, expectedRows(o->conversations, std::nullopt));
        EXPECT_EQ(o->shown, o->filtered);
        EXPECT_EQ(o->direct, expectedRows(o->conversations, ConversationType::Direct));
        EXPECT_EQ(o->groups, expectedRows(o->conversations, ConversationType::Group));
    }
}

using S = Step;
// Ids beginning with n arrive during the case, while those beginning with m come from the seeded
// history, so steps hit both fresh and stored messages. The cases aim at updates that could be
// merged wrongly within one turn: an edit or reaction to a message that has just arrived, a last
// message deleted before the next one comes, a read between two arrivals, and a lock that is set
// and lifted again.
INSTANTIATE_TEST_SUITE_P(Cases, HubBurst,
                         ::testing::Values(BurstCase{"receivesAcrossConversations",
                                                     {{S::Receive, "c-2", "n1"},
                                                      {S::Receive, "c-3", "n2"},
                                                      {S::Receive, "c-1", "n3"},
                                                      {S::Receive, "c-3", "n4"},
                                                      {S::ReceiveOwn, "c-1", "n5"},
                                                      {S::Receive, "c-2", "n6"}}},
                                           BurstCase{"editAndReactAfterReceive",
                                                     {{S::Receive, "c-1", "n1"},
                                                      {S::Edit, "c-1", "n1"},
                                                      {S::React, "c-1", "n1"},
                                                      {S::Receive, "c-3", "n2"},
                                                      {S::React, "c-1", "m2"},
                                                      {S::Edit, "c-1", "m3"}}},
                                           BurstCase{"deleteTheLastMessageThenReceive",
                                                     {{S::Receive, "c-3", "n1"},
                                                      {S::Delete, "c-3", "n1"},
                                                      {S::Delete, "c-1", "m4"},
                                                      {S::Receive, "c-1", "n2"},
                                                      {S::Delete, "c-1", "n2"},
                                                      {S::Receive, "c-3", "n3"}}},
                                           BurstCase{"readBetweenArrivals",
                                                     {{S::Receive, "c-2", "n1"},
                                                      {S::Receive, "c-2", "n2"},
                                                      {S::Read, "c-2", ""},
                                                      {S::Receive, "c-3", "n3"},
                                                      {S::Receive, "c-2", "n4"},
                                                      {S::Read, "c-3", ""}}},
                                           BurstCase{"lockAroundArrivals",
                                                     {{S::Lock, "c-1", ""},
                                                      {S::Receive, "c-1", "n1"},
                                                      {S::Lock, "c-3", ""},
                                                      {S::Receive, "c-3", "n2"},
                                                      {S::Unlock, "c-3", ""},
                                                      {S::React, "c-1", "n1"}}},
                                           BurstCase{"everythingInterleaved",
                                                     {{S::Receive, "c-1", "n1"},
                                                      {S::Receive, "c-2", "n2"},
                                                      {S::Edit, "c-2", "n2"},
                                                      {S::Lock, "c-2", ""},
                                                      {S::React, "c-1", "n1"},
                                                      {S::Delete, "c-2", "n2"},
                                                      {S::Read, "c-1", ""},
                                                      {S::Receive, "c-3", "n3"},
                                                      {S::Unlock, "c-2", ""},
                                                      {S::ReceiveOwn, "c-3", "n4"},
                                                      {S::Delete, "c-1", "m0"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
