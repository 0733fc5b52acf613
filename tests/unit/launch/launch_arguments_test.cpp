#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/desktop_launch.h"

namespace {

struct ArgsCase {
    const char* name;
    QStringList args;
    std::optional<QString> token;
    std::optional<QString> conversation;
};

class LaunchArguments : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(LaunchArguments, ReadsTokenAndConversation) {
    const ArgsCase& c = GetParam();
    EXPECT_EQ(DesktopLaunch::_readSsoToken(c.args), c.token);
    EXPECT_EQ(DesktopLaunch::_readConversationId(c.args), c.conversation);
}

const auto none = std::nullopt;
const QString kConvPrefix = QStringLiteral("--open-conversation=");

INSTANTIATE_TEST_SUITE_P(
    Table, LaunchArguments,
    ::testing::Values(
        ArgsCase{"nothing", {}, none, none}, ArgsCase{"unrelated", {"--verbose", "x"}, none, none},
        ArgsCase{"one_argument_form", {"--sso-token=abc.def"}, QString("abc.def"), none},
        ArgsCase{"two_argument_form", {"--sso-token", "tok"}, QString("tok"), none},
        ArgsCase{"empty_token_kept", {"--sso-token="}, QString(""), none},
        ArgsCase{"flag_last_gives_nothing", {"a", "--sso-token"}, none, none},
        ArgsCase{"first_match_wins_two_then_one",
                 {"--sso-token", "first", "--sso-token=second"},
                 QString("first"),
                 none},
        ArgsCase{"first_match_wins_one_then_two",
                 {"--sso-token=first", "--sso-token", "second"},
                 QString("first"),
                 none},
        ArgsCase{
            "token_prefix_is_case_sensitive", {"--SSO-TOKEN=abc", "--Sso-Token", "x"}, none, none},
        ArgsCase{"token_value_keeps_equals", {"--sso-token=a=b=="}, QString("a=b=="), none},
        ArgsCase{"following_argument_taken_verbatim",
                 {"--sso-token", "--open-conversation=c1"},
                 QString("--open-conversation=c1"),
                 QString("c1")},
        ArgsCase{"conversation", {"--open-conversation=Conv-42"}, none, QString("Conv-42")},
        ArgsCase{"conversation_prefix_any_case_id_keeps_case",
                 {"--OPEN-Conversation=AbC"},
                 none,
                 QString("AbC")},
        ArgsCase{"conversation_first_wins",
                 {"--open-conversation=one", "--open-conversation=two"},
                 none,
                 QString("one")},
        ArgsCase{"conversation_empty", {"--open-conversation="}, none, QString("")},
        ArgsCase{"conversation_needs_equals", {"--open-conversation", "x"}, none, none},
        ArgsCase{
            "both", {"--open-conversation=c9", "--sso-token=t9"}, QString("t9"), QString("c9")}),
    [](const auto& info) { return std::string(info.param.name); });

class LaunchInit : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("USERNAME",
                QByteArray("launch-test-") + QByteArray::number(qApp->applicationPid()));
        qunsetenv("CHAT_SSO_TOKEN");
        DesktopLaunch::resetForTests();
    }
    void TearDown() override {
        qunsetenv("CHAT_SSO_TOKEN");
        DesktopLaunch::resetForTests();
    }
};

TEST_F(LaunchInit, EnvironmentTokenOnlyWhenNoArgumentGivesOne) {
    qputenv("CHAT_SSO_TOKEN", "from-env");
    ASSERT_EQ(DesktopLaunch::init({"--sso-token=from-arg"}), DesktopLaunch::Outcome::Owner);
    EXPECT_EQ(DesktopLaunch::takePendingSsoToken(), QString("from-arg"));
    EXPECT_EQ(DesktopLaunch::takePendingSsoToken(), std::nullopt) << "a token is taken once";

    DesktopLaunch::resetForTests();
    ASSERT_EQ(DesktopLaunch::init({"--sso-token"}), DesktopLaunch::Outcome::Owner);
    EXPECT_EQ(DesktopLaunch::takePendingSsoToken(), QString("from-env"));

    DesktopLaunch::resetForTests();
    qputenv("CHAT_SSO_TOKEN", "");
    ASSERT_EQ(DesktopLaunch::init({}), DesktopLaunch::Outcome::Owner);
    EXPECT_EQ(DesktopLaunch::takePendingSsoToken(), QString("")) << "empty stays empty, not absent";

    DesktopLaunch::resetForTests();
    qunsetenv("CHAT_SSO_TOKEN");
    ASSERT_EQ(DesktopLaunch::init({}), DesktopLaunch::Outcome::Owner);
    EXPECT_EQ(DesktopLaunch::takePendingSsoToken(), std::nullopt);
}

TEST_F(LaunchInit, NewerConversationRequestReplacesAndEachIsTakenOnce) {
    ASSERT_EQ(DesktopLaunch::init({"--open-conversation=start"}), DesktopLaunch::Outcome::Owner);
    int requests = 0;
    QObject::connect(DesktopLaunch::instance(), &DesktopLaunch::openConversationRequested,
                     [&] { ++requests; });
    DesktopLaunch::requestOpenConversation("a");
    DesktopLaunch::requestOpenConversation("b");
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(DesktopLaunch::takePendingConversationId(), QString("b"));
    EXPECT_EQ(DesktopLaunch::takePendingConversationId(), std::nullopt);
    QObject::disconnect(DesktopLaunch::instance(), &DesktopLaunch::openConversationRequested,
                        nullptr, nullptr);
}

// The autostart entry's "--hidden", read leniently beside every other argument.
TEST(StartHidden, ReadsTheFlagLeniently) {
    const struct {
        QStringList args;
        bool hidden;
    } cases[] = {
        {{}, false},
        {{"--hidden"}, true},
        {{"--sso-token=abc", " --HIDDEN "}, true},
        {{"--hidden=true"}, true},
        {{"--hidden=1"}, true},
        {{"--hidden=false"}, false},
        {{"--hiddenx", "hidden", "-hidden"}, false},
        {{"--sso-token", "--hidden"}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopLaunch::_readStartHidden(c.args), c.hidden)
            << c.args.join(' ').toStdString();
}

TEST_F(LaunchInit, AHiddenStartIsRememberedAndTheTokenStillRead) {
    ASSERT_EQ(DesktopLaunch::init({"--hidden", "--sso-token=tok"}), DesktopLaunch::Outcome::Owner);
    EXPECT_TRUE(DesktopLaunch::startHidden());
    EXPECT_EQ(DesktopLaunch::takePendingSsoToken(), QString("tok"));
    DesktopLaunch::resetForTests();
    EXPECT_FALSE(DesktopLaunch::startHidden());
}

}  // namespace
