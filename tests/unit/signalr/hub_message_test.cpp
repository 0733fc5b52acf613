#include "services/signalr/hub_message.h"

#include <gtest/gtest.h>

#include "services/signalr/forever_retry_policy.h"
#include "services/signalr/hub_frame_reader.h"

namespace {

using Type = HubMessage::Type;

struct ParseCase {
    const char* record;
    std::optional<Type> type;  // nothing: the record is refused
    QString invocationId = {};
    int argumentCount = 0;
    bool hasResult = false;
    std::optional<QString> error = std::nullopt;
    bool allowReconnect = false;
};

TEST(HubMessageTest, ReadsEveryShapeLenientlyAndRefusesOnlyWhatHasNoType) {
    const ParseCase cases[] = {
        {R"({"type":1,"target":"ReceiveMessage","arguments":[{"id":"m"},2]})",
         Type::Invocation,
         {},
         2},
        {R"({"type":1,"target":"X","arguments":{"not":"a list"}})", Type::Invocation, {}, 0},
        {R"({"type":3,"invocationId":"7","result":{"id":"c"}})", Type::Completion, "7", 0, true},
        {R"({"type":3,"invocationId":"7","result":null})", Type::Completion, "7", 0, true},
        {R"({"type":3,"invocationId":"7"})", Type::Completion, "7", 0, false},
        {R"({"type":3,"invocationId":8,"error":"An unexpected error occurred invoking 'X'"})",
         Type::Completion, "8", 0, false, QString("An unexpected error occurred invoking 'X'")},
        {R"({"type":3,"invocationId":"9","error":{"code":1}})", Type::Completion, "9", 0, false,
         QString(R"([{"code":1}])")},
        {R"({"type":7,"error":"bye","allowReconnect":true})",
         Type::Close,
         {},
         0,
         false,
         QString("bye"),
         true},
        {R"({"type":7,"allowReconnect":"true"})", Type::Close, {}, 0, false, std::nullopt, false},
        {R"({"type":6})", Type::Ping},
        {R"({"type":42})", Type::Unknown},
        {R"({"type":1.5})", Type::Unknown},
        {R"({"type":"1","target":"X","arguments":[]})", std::nullopt},
        {R"({"target":"X"})", std::nullopt},
        {R"([1,2,3])", std::nullopt},
        {R"({"type":1,"target":)", std::nullopt},
        {"", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.record);
        const std::optional<HubMessage> m = HubMessage::parse(QByteArray(c.record));
        ASSERT_EQ(m.has_value(), c.type.has_value());
        if (!m) continue;
        EXPECT_EQ(m->type, *c.type);
        EXPECT_EQ(m->invocationId, c.invocationId);
        EXPECT_EQ(m->arguments.size(), c.argumentCount);
        EXPECT_EQ(m->result.has_value(), c.hasResult);
        EXPECT_EQ(m->error, c.error);
        EXPECT_EQ(m->allowReconnect, c.allowReconnect);
    }
}

TEST(HubMessageTest, HandshakeAnswerIsAcceptedOnlyWhenItCarriesNoError) {
    EXPECT_EQ(hub_wire::handshakeError("{}"), QString());
    EXPECT_EQ(hub_wire::handshakeError(R"({"error":null})"), QString());
    EXPECT_EQ(hub_wire::handshakeError(R"({"error":"The protocol 'x' is not supported."})"),
              QString("The protocol 'x' is not supported."));
    // An error of another shape still refuses; so does a normal message where the answer belongs.
    EXPECT_FALSE(hub_wire::handshakeError(R"({"error":5})")->isEmpty());
    EXPECT_FALSE(hub_wire::handshakeError(R"({"type":6})")->isEmpty());
    EXPECT_FALSE(hub_wire::handshakeError("not json").has_value());
}

TEST(HubFrameReaderTest, JoinsPiecesSplitsBatchesAndSkipsEmptyRecords) {
    HubFrameReader reader;
    EXPECT_TRUE(reader.feed("{\"type\":1,").isEmpty());
    EXPECT_TRUE(reader.feed("\"target\":\"A\"").isEmpty());
    EXPECT_EQ(reader.feed(",\"arguments\":[]}\x1e{\"type\":6}\x1e\x1e{\"ty"),
              (QList<QByteArray>{R"({"type":1,"target":"A","arguments":[]})", R"({"type":6})"}));
    EXPECT_EQ(reader.pendingSize(), 4);
    EXPECT_EQ(reader.feed("pe\":6}\x1e"), QList<QByteArray>{R"({"type":6})"});
    EXPECT_EQ(reader.pendingSize(), 0);
}

TEST(HubFrameReaderTest, UnendedRecordPastTheLimitIsDroppedAndReported) {
    HubFrameReader reader(16);
    EXPECT_EQ(reader.feed("{\"type\":6}\x1e"
                          "0123456789"),
              QList<QByteArray>{R"({"type":6})"});
    EXPECT_FALSE(reader.overflowed());
    EXPECT_TRUE(reader.feed("0123456789").isEmpty());
    EXPECT_TRUE(reader.overflowed());
    EXPECT_EQ(reader.pendingSize(), 0);
    reader.reset();
    EXPECT_EQ(reader.feed("{}\x1e"), QList<QByteArray>{"{}"});
}

TEST(ForeverRetryPolicyTest, WaitsZeroOneTwoThreeThenFiveStepsForEver) {
    ForeverRetryPolicy policy;
    const int expected[] = {0, 1000, 2000, 3000, 5000, 5000, 5000};
    for (int attempts = 0; attempts < 7; ++attempts)
        EXPECT_EQ(policy.nextRetryDelayInMilliseconds({attempts, 0, {}}), expected[attempts])
            << attempts;
    EXPECT_EQ(policy.nextRetryDelayInMilliseconds({100000, 86400000, "x"}), 5000);
    EXPECT_EQ(ForeverRetryPolicy(10).nextRetryDelayInMilliseconds({3, 0, {}}), 30);
}

}  // namespace
