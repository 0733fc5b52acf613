#include "viewmodels/conversation_list_vm.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "repositories/conversation_repository.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "test_support.h"
#include "viewmodels/client_core.h"

namespace {

// A signed-in client whose server cannot be reached: only what the view model does locally and
// with hub events shows.
class ListVM : public ::testing::Test {
protected:
    void SetUp() override {
        core = std::make_unique<ClientCore>(
            ClientCoreConfig{QUrl(QStringLiteral("http://127.0.0.1:1/")), true, folder.path()},
            secure, prefs);
        core->session().setIdentity(QStringLiteral("me"), QStringLiteral("Tôi"), {});
        vm = core->conversationList();
        tester = std::make_unique<QAbstractItemModelTester>(
            vm->filteredModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override {
        // The list's own cache read, started with it, ends first: cut off mid-way, its
        // coroutines would wait for good on a database that is gone.
        korvi::test::await(core->conversations().cached());
    }

    static MessageDto message(const QString& conversationId, const QString& senderId,
                              MessageType type = MessageType::Text) {
        static int next = 0;
        MessageDto m;
        m.id = QStringLiteral("m%1").arg(++next);
        m.conversationId = conversationId;
        m.senderId = senderId;
        m.content = QStringLiteral("xin chào");
        m.type = type;
        m.sentAt = QDateTime::currentDateTime();
        return m;
    }
    static ConversationDto conversation(const QString& id, const QString& name,
                                        bool withMessage = true) {
        ConversationDto c;
        c.id = id;
        c.name = name;
        if (withMessage) c.lastMessage = message(id, QStringLiteral("u1"));
        return c;
    }
    // The list in this order.
    void seed(const QList<ConversationDto>& list) {
        for (qsizetype i = list.size() - 1; i >= 0; --i) vm->addOrUpdateConversation(list[i]);
    }
    QStringList ids() const {
        QStringList out;
        for (const auto& c : vm->state().conversations) out << c.id;
        return out;
    }
    QStringList shownIds() const {
        QStringList out;
        for (const auto& c : vm->filteredModel()->rows()) out << c.id;
        return out;
    }
    int unread(const QString& id) const { return vm->find(id)->unreadCount; }

    QTemporaryDir folder;
    MemorySecureStore secure;
    MemoryPreferences prefs;
    std::unique_ptr<ClientCore> core;
    ConversationListVM* vm = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

struct IncomingCase {
    const char* name;
    const char* sender;  // "me" is the signed-in user
    MessageType type;
    bool intoOpenConversation;
    int unreadAfter;
};

class ListIncoming : public ListVM, public ::testing::WithParamInterface<IncomingCase> {};

// Every new message moves its conversation to the front; only someone else's ordinary message
// into a conversation that is not open counts as unread.
TEST_P(ListIncoming, MovesToFrontAndCountsOnlyWhatIsUnread) {
    const IncomingCase& c = GetParam();
    seed({conversation("a", "An"), conversation("b", "Bình"), conversation("c", "Cường")});
    if (c.intoOpenConversation) vm->openConversation(QStringLiteral("c"));
    Q_EMIT core->hub().messageReceived(
        message(QStringLiteral("c"), QString::fromLatin1(c.sender), c.type));
    EXPECT_EQ(ids(), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(shownIds(), ids());
    EXPECT_EQ(unread(QStringLiteral("c")), c.unreadAfter);
    EXPECT_EQ(vm->unreadTotal(), c.unreadAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListIncoming,
    ::testing::Values(IncomingCase{"fromSomeoneElse", "u2", MessageType::Text, false, 1},
                      IncomingCase{"ownFromAnotherDevice", "me", MessageType::Text, false, 0},
                      IncomingCase{"system", "u2", MessageType::System, false, 0},
                      IncomingCase{"intoOpenConversation", "u2", MessageType::Text, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListVM, OpeningMarksReadAndMutedConversationsAddNothingToTheTotal) {
    seed({conversation("a", "An"), conversation("b", "Bình")});
    for (int i = 0; i < 3; ++i)
        Q_EMIT core->hub().messageReceived(message(QStringLiteral("a"), QStringLiteral("u2")));
    Q_EMIT core->hub().messageReceived(message(QStringLiteral("b"), QStringLiteral("u2")));
    EXPECT_EQ(vm->unreadTotal(), 4);
    ConversationDto muted = *vm->find(QStringLiteral("b"));
    muted.muteEndsAt = QDateTime::currentDateTime().addDays(1);
    vm->addOrUpdateConversation(muted);
    EXPECT_EQ(vm->unreadTotal(), 3);
    vm->openConversation(QStringLiteral("a"));
    EXPECT_EQ(unread(QStringLiteral("a")), 0);
    EXPECT_EQ(vm->openConversationId(), QStringLiteral("a"));
    vm->closeConversation(QStringLiteral("b"));  // not the open one: no effect
    EXPECT_EQ(vm->openConversationId(), QStringLiteral("a"));
    vm->closeConversation(QStringLiteral("a"));
    EXPECT_TRUE(vm->openConversationId().isEmpty());
}

// A refreshed record from the hub keeps what only this client knows.
TEST_F(ListVM, RefreshedConversationKeepsLocalCountsPinAndLastMessage) {
    ConversationDto pinned = conversation("b", "Bình");
    pinned.isPinned = true;
    pinned.muteEndsAt = QDateTime::currentDateTime().addDays(1);
    seed({conversation("a", "An"), pinned});
    Q_EMIT core->hub().messageReceived(message(QStringLiteral("b"), QStringLiteral("u2")));
    const ConversationDto local = *vm->find(QStringLiteral("b"));

    ConversationDto fromHub = conversation(QStringLiteral("b"), QStringLiteral("Bình mới"), false);
    fromHub.unreadCount = 0;
    Q_EMIT core->hub().addedToConversation(fromHub);
    const ConversationDto after = *vm->find(QStringLiteral("b"));
    EXPECT_EQ(after.name, QStringLiteral("Bình mới"));
    EXPECT_EQ(after.unreadCount, 1);
    EXPECT_TRUE(after.isPinned);
    EXPECT_EQ(after.lastMessage, local.lastMessage);
    EXPECT_EQ(after.muteEndsAt, local.muteEndsAt);
    EXPECT_EQ(ids(), (QStringList{"b", "a"}));  // refreshed in place

    Q_EMIT core->hub().conversationCreated(conversation(QStringLiteral("n"), QStringLiteral("N")));
    EXPECT_EQ(ids().first(), QStringLiteral("n"));
}

TEST_F(ListVM, FilterHidesEmptyConversationsAndPutsPinnedFirst) {
    ConversationDto pinned = conversation("p", "Đặng Văn Hùng");
    pinned.isPinned = true;
    seed({conversation("a", "Dang Thi Mai"), conversation("e", "Đặng Trống", false),
          conversation("x", "Lê Xuân"), pinned});
    EXPECT_EQ(shownIds(), (QStringList{"p", "a", "x"}));
    vm->search(QStringLiteral("  DANG "));
    EXPECT_EQ(shownIds(), (QStringList{"p", "a"}));
    vm->search(QStringLiteral("đặng"));
    EXPECT_EQ(shownIds(), (QStringList{"p", "a"}));
    vm->search({});
    EXPECT_EQ(shownIds(), (QStringList{"p", "a", "x"}));
}

// The tabs' models: a message lifting a conversation reaches its tab as one move, never as a
// reset or a layout change (which would rebuild every row on screen), and the other tab hears
// nothing.
TEST_F(ListVM, EachTabShowsItsTypeAndAMessageMovesOneRow) {
    ConversationDto group = conversation("g", "Nhóm dự án");
    group.type = ConversationType::Group;
    seed({conversation("a", "An"), group, conversation("b", "Bình"), conversation("c", "Cường")});
    QAbstractItemModelTester directTester(vm->directModel(),
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto rowsOf = [](ConversationListModel* model) {
        QStringList out;
        for (const auto& c : model->rows()) out << c.id;
        return out;
    };
    EXPECT_EQ(rowsOf(vm->directModel()), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(rowsOf(vm->groupModel()), QStringList{"g"});

    QSignalSpy moved(vm->directModel(), &QAbstractItemModel::rowsMoved);
    QSignalSpy layout(vm->directModel(), &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(vm->directModel(), &QAbstractItemModel::modelReset);
    QSignalSpy groupRows(vm->groupModel(), &QAbstractItemModel::rowsMoved);
    QSignalSpy groupData(vm->groupModel(), &QAbstractItemModel::dataChanged);
    Q_EMIT core->hub().messageReceived(message(QStringLiteral("c"), QStringLiteral("u2")));
    EXPECT_EQ(rowsOf(vm->directModel()), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(layout.size() + reset.size(), 0);
    EXPECT_EQ(groupRows.size() + groupData.size(), 0);
}

TEST_F(ListVM, DeletedLastMessageBecomesItsTombstone) {
    seed({conversation("a", "An")});
    const MessageDto last = *vm->find(QStringLiteral("a"))->lastMessage;
    Q_EMIT core->hub().messageDeleted({QStringLiteral("a"), QStringLiteral("other")});
    EXPECT_FALSE(vm->find(QStringLiteral("a"))->lastMessage->isDeleted);
    Q_EMIT core->hub().messageDeleted({QStringLiteral("a"), last.id});
    EXPECT_TRUE(vm->find(QStringLiteral("a"))->lastMessage->isDeleted);
}

TEST_F(ListVM, LockAndRemovalEventsChangeTheList) {
    seed({conversation("a", "An"), conversation("b", "Bình")});
    Q_EMIT core->hub().conversationLockChanged({QStringLiteral("b"), true});
    Q_EMIT core->hub().conversationLockChanged({QStringLiteral("zz"), true});
    EXPECT_TRUE(vm->find(QStringLiteral("b"))->isLocked);
    Q_EMIT core->hub().removedFromConversation(QStringLiteral("a"));
    EXPECT_EQ(ids(), QStringList{"b"});
    EXPECT_EQ(shownIds(), QStringList{"b"});
}

// Only a visible first load shows its failure, and the next change clears it.
TEST_F(ListVM, FailedVisibleLoadShowsErrorUntilTheNextChange) {
    korvi::test::await(vm->loadConversations());
    EXPECT_FALSE(vm->isLoading());
    EXPECT_FALSE(vm->errorText().isEmpty());
    Q_EMIT core->hub().conversationCreated(conversation(QStringLiteral("n"), QStringLiteral("N")));
    EXPECT_TRUE(vm->errorText().isEmpty());

    korvi::test::await(vm->loadConversations());  // a list is shown: not visible
    EXPECT_TRUE(vm->errorText().isEmpty());
    EXPECT_EQ(ids(), QStringList{"n"});
}

TEST_F(ListVM, RenameRefusesABlankNameWithoutCalling) {
    EXPECT_FALSE(korvi::test::await(vm->renameGroup(QStringLiteral("a"), QStringLiteral("   "))));
}

}  // namespace

namespace {
// A visible load whose list arrives from elsewhere meanwhile (the cache) fails without an error
// over the shown conversations.
TEST_F(ListVM, AFailedLoadShowsNoErrorOverAListThatCameMeanwhile) {
    QCoro::Task<void> load = vm->loadConversations();
    seed({conversation("a", "An")});
    korvi::test::await(std::move(load));
    EXPECT_FALSE(vm->isLoading());
    EXPECT_TRUE(vm->errorText().isEmpty());
    EXPECT_EQ(shownIds(), QStringList{"a"});
}
}  // namespace
