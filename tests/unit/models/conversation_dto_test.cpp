#include "models/conversation_dto.h"

#include <gtest/gtest.h>

#include "model_test_support.h"
#include "models/chat_settings_dto.h"
#include "models/contact_dto.h"
#include "models/message_details_dto.h"

using json_utils::ReadIssues;
using korvi::test::obj;
using korvi::test::viaText;

namespace {

ConversationDto read(const char* json, ReadIssues* issues = nullptr) {
    return ConversationDto::fromJson(obj(json), issues);
}

TEST(ConversationDto, TypeIsTheNameGroupInAnyCaseOrItsNumber) {
    const std::pair<const char*, ConversationType> cases[] = {
        {R"({"type": "group"})", ConversationType::Group},
        {R"({"type": "GROUP"})", ConversationType::Group},
        {R"({"type": "Group"})", ConversationType::Group},
        {R"({"type": 1})", ConversationType::Group},
        {R"({"type": "1"})", ConversationType::Group},
        {R"({"type": "direct"})", ConversationType::Direct},
        {R"({"type": "channel"})", ConversationType::Direct},
        {R"({"type": 0})", ConversationType::Direct},
        {R"({"type": 7})", ConversationType::Direct},
        {R"({"type": ["group"]})", ConversationType::Direct},
        {R"({})", ConversationType::Direct},
    };
    for (const auto& [json, type] : cases) EXPECT_EQ(read(json).type, type) << json;
}

struct MembersCase {
    const char* json;
    std::optional<QStringList> userIds;
};

TEST(ConversationDto, ParticipantsFallBackToMembers) {
    const MembersCase cases[] = {
        {R"({"members": [{"userId": "m"}]})", QStringList{"m"}},
        {R"({"participants": null, "members": [{"userId": "m"}]})", QStringList{"m"}},
        {R"({"participants": [{"userId": "p"}], "members": [{"userId": "m"}]})", QStringList{"p"}},
        {R"({"participants": []})", QStringList{}},
        {R"({})", std::nullopt},
    };
    for (const auto& c : cases) {
        const ConversationDto conversation = read(c.json);
        std::optional<QStringList> ids;
        if (conversation.participants) {
            ids.emplace();
            for (const MemberDto& m : *conversation.participants) ids->append(m.userId);
        }
        EXPECT_EQ(ids, c.userIds) << c.json;
    }
    EXPECT_TRUE(read(R"({})").toJson().value(QLatin1String("participants")).isNull());
}

TEST(ConversationDto, NestedShapeFaultsAreNoted) {
    const char* faulty[] = {
        R"({"id": "c", "participants": {"userId": "p"}})",
        R"({"id": "c", "members": "everyone"})",
        R"({"id": "c", "lastMessage": "hi"})",
        R"({"id": "c", "lastMessage": {"reactions": 1}})",
    };
    for (const char* json : faulty) {
        ReadIssues issues;
        EXPECT_EQ(read(json, &issues).id, QStringLiteral("c")) << json;
        EXPECT_FALSE(issues.isEmpty()) << json;
    }
    ReadIssues none;
    read(R"({"lastMessage": null, "participants": null, "unreadCount": "lots"})", &none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(ConversationDto, MuteEndInThePastMeansNotMuted) {
    const QDateTime now = QDateTime::currentDateTime();
    ConversationDto c;
    EXPECT_FALSE(c.isMuted(now));
    c.muteEndsAt = now.addSecs(-60);
    EXPECT_FALSE(c.isMuted(now));
    c.muteEndsAt = now.addSecs(3600);
    EXPECT_TRUE(c.isMuted(now));
    EXPECT_TRUE(read(R"({"muteEndsAt": "9999-01-01T00:00:00Z"})").isMuted());
}

TEST(ConversationDto, CacheJsonReadsBackEqual) {
    const char* fixtures[] = {
        R"({"id": "c1", "name": "Phòng Kế toán", "avatarUrl": "/g.png", "type": "Group",
            "members": [{"userId": "u1", "displayName": "An", "isAdmin": true, "isFounder": true},
                        {"userId": "u2", "displayName": "Bình", "isAdmin": "yes"}],
            "lastMessage": {"id": "m", "type": 2, "sentAt": "2024-02-02T02:02:02Z",
                            "attachment": {"id": "a", "url": "f.pdf"}, "payload": "{\"caption\": \"hồ sơ\"}"},
            "unreadCount": "4", "isLocked": true, "muteEndsAt": "2030-01-01T00:00:00+07:00", "isPinned": true})",
        R"({"id": 5, "type": 0, "unreadCount": 1e99, "muteEndsAt": "never", "lastMessage": {}})",
        R"({})",
    };
    for (const char* json : fixtures) {
        const ConversationDto c = read(json);
        EXPECT_EQ(ConversationDto::fromJson(viaText(c.toJson())), c) << json;
    }
    const ConversationDto c = read(fixtures[0]);
    EXPECT_EQ(c.unreadCount, 4);
    EXPECT_EQ(c.participants->at(1).isAdmin, false);
    EXPECT_EQ(c.lastMessage->caption, QStringLiteral("hồ sơ"));
    EXPECT_EQ(c.toJson().value(QLatin1String("type")).toInt(-1), 1);
}

TEST(ChatSettingsDto, DefaultsAndDeleteWindow) {
    for (const char* json :
         {R"({})", R"({"deleteTimeLimitMinutes": "x", "selectionLimit": null})"}) {
        const ChatSettingsDto s = ChatSettingsDto::fromJson(obj(json));
        EXPECT_EQ(s.deleteTimeLimitMinutes, 0) << json;
        EXPECT_EQ(s.selectionLimit, 20) << json;
    }

    const QDateTime now = QDateTime::currentDateTime();
    MessageDto message;
    const auto canDelete = [&](int limitMinutes, int secondsAgo) {
        ChatSettingsDto s;
        s.deleteTimeLimitMinutes = limitMinutes;
        message.sentAt = now.addSecs(-secondsAgo);
        return s.canDelete(message, now);
    };
    EXPECT_TRUE(canDelete(15, 14 * 60 + 59));
    EXPECT_FALSE(canDelete(15, 15 * 60));
    EXPECT_TRUE(canDelete(0, 1000000));
    EXPECT_TRUE(canDelete(-5, 1000000));
    // A limit near the top of int must not overflow into "always too late".
    EXPECT_TRUE(canDelete(INT_MAX, 1000000));
}

TEST(Directory, EmailsWithoutAtSignAreDropped) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"email": "an@korvi.vn"})", "an@korvi.vn"},
        {R"({"email": "an.nguyen"})", ""},
        {R"({"email": "N/A"})", ""},
        {R"({"email": 42})", ""},
        {R"({})", ""},
    };
    for (const auto& [json, email] : cases) {
        EXPECT_EQ(ContactDto::fromJson(obj(json)).email, QString::fromLatin1(email)) << json;
    }
}

TEST(Directory, DepartmentTreeReadsNestedListsAndNotesBadShapes) {
    const DepartmentGroup d = DepartmentGroup::fromJson(obj(R"({"department": "Kỹ thuật",
        "divisions": [{"division": "Phần mềm", "users": [{"userId": "u1"}, {"userId": "u2"}]},
                      {"division": "Hạ tầng"}]})"));
    ASSERT_EQ(d.divisions.size(), 2);
    EXPECT_EQ(d.divisions[0].users.size(), 2);
    EXPECT_TRUE(d.divisions[1].users.isEmpty());

    for (const char* json : {R"({"divisions": {}})", R"({"divisions": [{"users": "u1"}]})"}) {
        ReadIssues issues;
        DepartmentGroup::fromJson(obj(json), &issues);
        EXPECT_FALSE(issues.isEmpty()) << json;
    }
}

TEST(MessageDetailsDto, ReadsHistoryAndReaders) {
    const QDateTime before = QDateTime::currentDateTime();
    const MessageDetailsDto d = MessageDetailsDto::fromJson(obj(R"({
        "editedAt": "2024-03-03T03:03:03Z", "pinnedByName": "An",
        "edits": [{"content": "v1", "editedAt": "2024-03-03T01:00:00Z"}, {"content": "v2"}],
        "readBy": [{"userId": "u1", "displayName": "Bình"}]})"));
    ASSERT_TRUE(d.editedAt);
    EXPECT_FALSE(d.pinnedAt);
    ASSERT_EQ(d.edits.size(), 2);
    EXPECT_EQ(d.edits[0].editedAt, QDateTime::fromString("2024-03-03T01:00:00Z", Qt::ISODate));
    // An edit without a time is dated when it was read.
    EXPECT_GE(d.edits[1].editedAt, before);
    EXPECT_EQ(d.readBy.size(), 1);
}

TEST(ReactionDto, ReadsTextsAndAStrictRemovalFlag) {
    const ReactionDto r = ReactionDto::fromJson(obj(
        R"({"messageId": 1, "userId": "u", "emoji": null, "previousEmoji": "👍", "isRemove": "true"})"));
    EXPECT_EQ(r.messageId, QStringLiteral("1"));
    EXPECT_EQ(r.emoji, QString());
    EXPECT_FALSE(r.isRemove);
    EXPECT_TRUE(ReactionDto::fromJson(obj(R"({"isRemove": true})")).isRemove);
}

}  // namespace
