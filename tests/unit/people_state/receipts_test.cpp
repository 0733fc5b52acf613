/*
 * Checks how the delivered and read times of other members become the status line of the user's
 * last own message. Server receipts are turned into a ReceiptsState, hub events are merged into it
 * one by one, and deliveryLine derives a label and a stage from the message and that state. The
 * first tests run this chain on plain values, with times given as seconds from one fixed base. The
 * fixture then drives a ReceiptsVM through the hub's signals while its loads fail.
 */
#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QSignalSpy>

#include "log_capture.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "services/api_service.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "test_support.h"
#include "viewmodels/delivery_line.h"
#include "viewmodels/receipts_vm.h"

// Readable failure output for the stage.
namespace DeliveryStages {
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the enum's own
// namespace.
inline void PrintTo(DeliveryStage stage, std::ostream* os) {
    *os << QMetaEnum::fromType<DeliveryStage>().valueToKey(int(stage));
}
}  // namespace DeliveryStages

namespace {

const QDateTime kBase = QDateTime::fromSecsSinceEpoch(1'780'000'000);
const QString kMe = QStringLiteral("me");

QDateTime at(int seconds) {
    return kBase.addSecs(seconds);
}

// A hub event in table form: read tells a read event from a delivered one, and at counts seconds
// from kBase.
struct Event {
    bool read;
    QStringList users;
    int at;
};

// An absent argument leaves its field unset, which is not the same as second 0. In the tables
// below, {} as an argument means that no such time is known.
ReceiptTimes times(std::optional<int> delivered, std::optional<int> read) {
    ReceiptTimes t;
    if (delivered) t.deliveredAt = at(*delivered);
    if (read) t.readAt = at(*read);
    return t;
}

MessageDto ownMessage(int sentAt, bool optimistic = false) {
    MessageDto m;
    m.id = optimistic ? QStringLiteral("local-1") : QStringLiteral("m1");
    m.conversationId = QStringLiteral("c1");
    m.senderId = kMe;
    m.content = QStringLiteral("xin chào");
    m.sentAt = at(sentAt);
    if (optimistic) m.sendStatus = MessageSendStatus::Sending;
    return m;
}

// Events are applied in list order, each on the state the previous one returned, so a table row
// can test what a late or older event does.
ReceiptsState stateOf(const ReceiptMap& server, const QList<Event>& events) {
    ReceiptsState s = ReceiptsState::fromServer(server, kMe);
    for (const Event& e : events)
        s = s.withEvent(ReceiptEvent{at(e.at), QStringLiteral("c1"), e.users}, e.read, kMe);
    return s;
}

}  // namespace

// The last own message is sent at +10 s in every case.
struct LineCase {
    const char* name;
    ReceiptMap server;
    QList<Event> events;
    bool group;
    const char* label;
    DeliveryStage stage;
};

// A time at or after the send time counts, and seen outranks received, which outranks sent. In the
// group with read times 20, 10 and 5, the first two reach +10, hence two readers. Outside a group
// the label carries no number. The user's own receipts and events never count.
TEST(DeliveryLineTest, FollowsTheReceiptsOfOtherMembers) {
    const QList<LineCase> cases = {
        {"a member with only a read time has received and seen it",
         {{"u1", times({}, 20)}},
         {},
         false,
         "Đã xem",
         DeliveryStage::Seen},
        {"read exactly at the send time counts",
         {{"u1", times(10, 10)}},
         {},
         false,
         "Đã xem",
         DeliveryStage::Seen},
        {"two readers in a group",
         {{"u1", times({}, 20)}, {"u2", times(30, 10)}, {"u3", times(30, 5)}},
         {},
         true,
         "2 người đã xem",
         DeliveryStage::Seen},
        {"one reader in a group",
         {{"u1", times({}, 20)}},
         {},
         true,
         "1 người đã xem",
         DeliveryStage::Seen},
        {"delivered, read before the message",
         {{"u1", times(15, 5)}},
         {},
         false,
         "Đã nhận",
         DeliveryStage::Received},
        {"nobody got it yet",
         {{"u1", times(5, 5)}, {"u2", times({}, {})}},
         {},
         true,
         "Đã gửi",
         DeliveryStage::Sent},
        {"an older read event does not move the read time back",
         {{"u1", times(20, 20)}},
         {{true, {"u1"}, 5}},
         false,
         "Đã xem",
         DeliveryStage::Seen},
        {"a delivered event",
         {{"u1", times(5, 5)}},
         {{false, {"u1", "u2"}, 12}},
         true,
         "Đã nhận",
         DeliveryStage::Received},
        {"a read event of a member unknown so far",
         {},
         {{true, {"u9"}, 12}},
         false,
         "Đã xem",
         DeliveryStage::Seen},
        {"the user's own read event",
         {{"u1", times(5, 5)}},
         {{true, {"me"}, 20}},
         false,
         "Đã gửi",
         DeliveryStage::Sent},
        {"the user's own receipts from the server",
         {{"me", times(10, 10)}, {"u1", times(12, {})}},
         {},
         false,
         "Đã nhận",
         DeliveryStage::Received},
    };
    for (const LineCase& c : cases) {
        const ReceiptsState s = stateOf(c.server, c.events);
        const DeliveryLine line = deliveryLine(ownMessage(10), c.group, s);
        EXPECT_EQ(line.label, QString::fromUtf8(c.label)) << c.name;
        EXPECT_EQ(line.stage, c.stage) << c.name;
        EXPECT_EQ(line.messageId, QStringLiteral("m1")) << c.name;
    }
}

TEST(DeliveryLineTest, IsEmptyWithoutASentOwnMessage) {
    // The member read long after +10, so the empty label below can come only from the message
    // still being sent, not from missing receipts.
    const ReceiptsState everyoneRead = stateOf({{"u1", times(90, 90)}}, {});
    const DeliveryLine sending = deliveryLine(ownMessage(10, true), false, everyoneRead);
    EXPECT_EQ(sending.label, QString());
    EXPECT_EQ(sending.stage, DeliveryStage::Sent);
    EXPECT_EQ(sending.messageId, QStringLiteral("local-1"));

    // With no message there is no id either, while the stage still falls back to Sent.
    const DeliveryLine none = deliveryLine(std::nullopt, true, everyoneRead);
    EXPECT_EQ(none.label, QString());
    EXPECT_EQ(none.stage, DeliveryStage::Sent);
    EXPECT_FALSE(none.messageId);
}

TEST(ReceiptsStateTest, TimesOnlyMoveForward) {
    // A read time counts as delivered; members with neither time are left out.
    ReceiptsState s = ReceiptsState::fromServer({{"u1", times({}, 20)},
                                                 {"u2", times(30, 10)},
                                                 {"u3", times({}, {})},
                                                 {"me", times(40, 40)}},
                                                kMe);
    EXPECT_EQ(s.deliveredUpTo, (QHash<QString, QDateTime>{{"u1", at(20)}, {"u2", at(30)}}));
    EXPECT_EQ(s.readUpTo, (QHash<QString, QDateTime>{{"u1", at(20)}, {"u2", at(10)}}));

    // A read moves delivered too; nothing moves back.
    s = s.withEvent(ReceiptEvent{at(25), "c1", {"u1", "u2"}}, true, kMe);
    // Each member and each map is moved separately: for u2 the event at 25 lies before the
    // delivered time 30, which stays, but after the read time 10, which becomes 25.
    EXPECT_EQ(s.deliveredUpTo, (QHash<QString, QDateTime>{{"u1", at(25)}, {"u2", at(30)}}));
    EXPECT_EQ(s.readUpTo, (QHash<QString, QDateTime>{{"u1", at(25)}, {"u2", at(25)}}));
    s = s.withEvent(ReceiptEvent{at(1), "c1", {"u1"}}, true, kMe);
    EXPECT_EQ(s.readUpTo.value("u1"), at(25));

    // An event that overtook the server's answer keeps its later time; members the answer no
    // longer lists are gone.
    const ReceiptsState reloaded =
        ReceiptsState::fromServer({{"u1", times(22, 22)}, {"u4", times(3, {})}}, kMe, s);
    // The earlier state is passed in as well. For u1 the answer's 22 loses to the known 25, u2 is
    // dropped, and u4 has only a delivered time, so it is missing from the read map.
    EXPECT_EQ(reloaded.deliveredUpTo, (QHash<QString, QDateTime>{{"u1", at(25)}, {"u4", at(3)}}));
    EXPECT_EQ(reloaded.readUpTo, (QHash<QString, QDateTime>{{"u1", at(25)}}));
}

// The view model over a hub that is never connected and a server that cannot be reached, driven
// by the hub's signals.
class ReceiptsVMTest : public ::testing::Test {
protected:
    // The api keeps working with the session it is given, so the session is created first. Its
    // identity is set before any view model exists, because the user's own receipts are told apart
    // by that id.
    void SetUp() override {
        session = std::make_unique<AppSession>(secure, prefs);
        session->setIdentity(kMe, QStringLiteral("Tôi"), QString());
        api = std::make_unique<ApiService>(
            ApiService::Options{QUrl("http://127.0.0.1:9/"), HttpTimeouts{}, true}, *session);
        hub = std::make_unique<SignalRService>(QUrl("http://127.0.0.1:9/"),
                                               []() -> QCoro::Task<QString> { co_return {}; });
    }
    void TearDown() override {
        // The hub goes before the api is disposed, so it can send no more signals during the
        // teardown.
        hub.reset();
        api->dispose();
    }

    MemorySecureStore secure;
    MemoryPreferences prefs;
    std::unique_ptr<AppSession> session;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<SignalRService> hub;
};

TEST_F(ReceiptsVMTest, FollowsEventsOfItsConversationAndKeepsThemWhenLoadsFail) {
    // Has to exist before the view model, whose construction alone starts the first load and so
    // leads to the logged error.
    korvi::test::LogCapture log;
    ReceiptsVM vm(QStringLiteral("c1"), *session, *api, *hub);
    // Waiting for the first failure here keeps it from arriving among the steps below and makes
    // the later count of 2 exact.
    ASSERT_TRUE(
        korvi::test::waitUntil([&] { return log.count("Receipts", "Load receipts error"); }));
    EXPECT_FALSE(vm.hasLoaded());

    vm.setLastOwnMessage(ownMessage(10));
    vm.setIsGroup(true);
    EXPECT_EQ(vm.currentLine().label, QString::fromUtf8("Đã gửi"));
    QSignalSpy lines(&vm, &ReceiptsVM::deliveryLineChanged);

    // Neither event may change anything: the first belongs to another conversation, the second
    // comes from the user.
    Q_EMIT hub->messagesRead(ReceiptEvent{at(20), "c2", {"u1"}});
    Q_EMIT hub->messagesRead(ReceiptEvent{at(20), "c1", {"me"}});
    EXPECT_TRUE(vm.state().readUpTo.isEmpty());
    EXPECT_EQ(lines.count(), 0);

    Q_EMIT hub->messagesDelivered(ReceiptEvent{at(15), "c1", {"u1"}});
    EXPECT_EQ(vm.currentLine().label, QString::fromUtf8("Đã nhận"));
    Q_EMIT hub->messagesRead(ReceiptEvent{at(20), "c1", {"u1"}});
    Q_EMIT hub->messagesRead(ReceiptEvent{at(21), "c1", {"u2"}});
    EXPECT_EQ(vm.currentLine().label, QString::fromUtf8("2 người đã xem"));
    EXPECT_EQ(vm.currentLine().stage, DeliveryStage::Seen);
    // The three changes are received, one reader, then two readers. A new reader alters the label
    // and is published even though the stage stays Seen.
    EXPECT_EQ(lines.count(), 3);
    // lineFor uses the same receipts but takes the group flag from its caller, so two readers give
    // the label without a number here.
    EXPECT_EQ(vm.lineFor(QVariant::fromValue(ownMessage(10)), false).value<DeliveryLine>().label,
              QString::fromUtf8("Đã xem"));
    // An invalid variant stands for no message and gives an empty line.
    EXPECT_EQ(vm.lineFor(QVariant(), false).value<DeliveryLine>().label, QString());

    // Every reconnection loads again; a failure keeps what the events gave.
    const ReceiptsState before = vm.state();
    // No load is called directly: the hub's signal alone has to start it. The log still holds the
    // first error, so the second one brings the count to 2.
    Q_EMIT hub->reconnected();
    ASSERT_TRUE(
        korvi::test::waitUntil([&] { return log.count("Receipts", "Load receipts error") == 2; }));
    EXPECT_EQ(vm.state(), before);
}
