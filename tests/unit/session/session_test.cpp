#include "services/session.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "test_support.h"

namespace {

using korvi::test::await;

QString jwt(const QByteArray& payloadJson) {
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.%1.c2ln")
        .arg(QString::fromLatin1(
            payloadJson.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

QString jwtFor(const QString& user, qint64 exp) {
    return jwt(QStringLiteral(R"({"username":"%1","exp":%2})").arg(user).arg(exp).toUtf8());
}

class SessionTest : public ::testing::Test {
protected:
    MemorySecureStore secure;
    MemoryPreferences prefs;
    AppSession session{secure, prefs};
    QStringList deletedCaches;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

    void SetUp() override {
        session.setClock([this] { return now; });
        session.setCacheDeleter([this](QString userId) -> QCoro::Task<void> {
            deletedCaches.append(userId);
            co_return;
        });
    }
};

TEST_F(SessionTest, TokenPayloadIsReadOnlyFromWellFormedTokens) {
    EXPECT_EQ(AppSession::_tokenPayload(jwtFor("lan", 5))->value("username").toString(), "lan");
    // Padding is added back for every payload length.
    for (const char* payload : {R"({"a":1})", R"({"ab":1})", R"({"abc":1})"}) {
        EXPECT_TRUE(AppSession::_tokenPayload(jwt(payload))) << payload;
    }
    const QStringList bad = {
        "",
        "a.b",
        "a.b.c.d",
        "x.%%%.y",
        jwt("[1,2,3]"),  // not an object
        jwt("not json"),
        "h." + QString::fromLatin1(QByteArray("\xff\xfe{}").toBase64()) + ".s",  // not UTF-8
        "h.eyJhIjox.s.",                                                         // four parts
        QStringLiteral("h.eyJhIjoxfQ€.s"),  // non-Latin-1 character
    };
    for (const QString& token : bad)
        EXPECT_FALSE(AppSession::_tokenPayload(token)) << qPrintable(token);
}

TEST_F(SessionTest, ExpiryCountsOneMinuteEarlyAndUnreadableTokensAsExpired) {
    const qint64 t = now.toSecsSinceEpoch();
    struct Case {
        QString token;
        bool expired;
    } cases[] = {
        {jwtFor("u", t + 61), false},
        {jwtFor("u", t + 60), false},
        {jwtFor("u", t + 59), true},
        {jwtFor("u", t - 3600), true},
        {jwt(QStringLiteral(R"({"exp":"%1"})").arg(t + 3600).toUtf8()), true},  // text
        {jwt(QStringLiteral(R"({"exp":%1.5})").arg(t + 3600).toUtf8()), true},  // fraction
        {jwt(R"({"exp":1e300})"), true},
        {jwt(R"({"username":"u"})"), true},
        {"garbage", true},
        {"", true},
    };
    for (const Case& c : cases) {
        session.setTokens(c.token, "r");
        EXPECT_EQ(session.isAccessTokenExpired(), c.expired) << qPrintable(c.token);
    }
}

TEST_F(SessionTest, SaveWritesSecretsOnlyWhenTheyChanged) {
    session.setTokens("a1", "r1");
    session.setIdentity("u1", "Lan", "");
    await(session.save());
    EXPECT_EQ(secure.writes, 2);
    EXPECT_EQ(secure.values.value("accessToken"), "a1");
    EXPECT_FALSE(prefs.values.contains("accessToken")) << "tokens never go to plain preferences";

    session.setIdentity("u1", "Lan Trần", "http://a/x.png");
    await(session.save());
    EXPECT_EQ(secure.writes, 2) << "identity alone costs no secure write";
    EXPECT_EQ(prefs.values.value("displayName"), "Lan Trần");

    session.setTokens("a2", "r1");
    await(session.save());
    EXPECT_EQ(secure.writes, 4);
    EXPECT_EQ(session.persistedAccessToken(), "a2");
}

TEST_F(SessionTest, RestoreCases) {
    // Nothing stored.
    EXPECT_FALSE(await(session.restore()));

    // Tokens without an identity: a broken session, cleared from both stores.
    secure.values = {{"accessToken", "a"}, {"refreshToken", "r"}};
    EXPECT_FALSE(await(session.restore()));
    EXPECT_TRUE(secure.values.isEmpty());
    EXPECT_TRUE(prefs.values.isEmpty());

    // An identity without tokens is not a session, and nothing is cleared.
    prefs.values = {{"userId", "u1"}};
    EXPECT_FALSE(await(session.restore()));
    EXPECT_EQ(prefs.values.value("userId"), "u1");

    // A complete session.
    secure.values = {{"accessToken", "a"}, {"refreshToken", "r"}};
    prefs.values = {{"userId", "u1"}, {"displayName", "Lan"}};
    EXPECT_TRUE(await(session.restore()));
    EXPECT_EQ(session.userId(), "u1");
    EXPECT_EQ(session.displayName(), "Lan");
    EXPECT_EQ(session.avatarUrl(), "");
    EXPECT_EQ(session.persistedRefreshToken(), "r");
}

TEST_F(SessionTest, RestoreMigratesPlainPreferenceTokens) {
    prefs.values = {{"accessToken", "old-a"}, {"refreshToken", "old-r"}, {"userId", "u1"}};
    EXPECT_TRUE(await(session.restore()));
    EXPECT_EQ(session.accessToken(), "old-a");
    EXPECT_EQ(secure.values.value("refreshToken"), "old-r");
    EXPECT_FALSE(prefs.values.contains("accessToken"));
    EXPECT_FALSE(prefs.values.contains("refreshToken"));
}

TEST_F(SessionTest, MigrationNeverOverwritesANewerSecureSession) {
    secure.values = {{"accessToken", "new-a"}, {"refreshToken", "new-r"}};
    prefs.values = {{"accessToken", "old-a"}, {"refreshToken", "old-r"}, {"userId", "u1"}};
    EXPECT_TRUE(await(session.restore()));
    EXPECT_EQ(session.accessToken(), "new-a");
    EXPECT_EQ(session.refreshToken(), "new-r");
    EXPECT_FALSE(prefs.values.contains("accessToken"));

    // An empty old access token is dropped, not migrated.
    MemorySecureStore secure2;
    MemoryPreferences prefs2;
    prefs2.values = {{"accessToken", ""}, {"refreshToken", "r"}, {"userId", "u"}};
    AppSession s2(secure2, prefs2);
    EXPECT_FALSE(await(s2.restore()));
    EXPECT_TRUE(secure2.values.isEmpty());
    EXPECT_FALSE(prefs2.values.contains("refreshToken"));
}

TEST_F(SessionTest, ClearDeletesCacheAndStores) {
    session.setTokens("a", "r");
    session.setIdentity("u1", "Lan", "x");
    await(session.save());
    await(session.clear());
    EXPECT_EQ(deletedCaches, QStringList{"u1"});
    EXPECT_TRUE(secure.values.isEmpty());
    EXPECT_TRUE(prefs.values.isEmpty());
    EXPECT_EQ(session.accessToken(), "");
    EXPECT_EQ(session.userId(), "");
    EXPECT_EQ(session.persistedRefreshToken(), "");
}

TEST_F(SessionTest, ClearLeavesANewerSessionOfAnotherInstance) {
    session.setTokens("a", "r");
    session.setIdentity("u1", "Lan", "");
    await(session.save());
    secure.values["refreshToken"] = "r-other";
    secure.values["accessToken"] = "a-other";
    await(session.clear());
    EXPECT_EQ(deletedCaches, QStringList{"u1"}) << "the cache goes in every case";
    EXPECT_EQ(secure.values.value("refreshToken"), "r-other");
    EXPECT_EQ(secure.values.value("accessToken"), "a-other");
    EXPECT_EQ(prefs.values.value("userId"), "u1");
    EXPECT_EQ(session.accessToken(), "") << "this instance is signed out all the same";
}

TEST_F(SessionTest, ReloadAdoptsOnlyTheSameUsersNewerTokens) {
    const qint64 t = now.toSecsSinceEpoch();
    session.setTokens(jwtFor("lan", t), "r1");

    // Nothing newer stored.
    secure.values = {{"accessToken", jwtFor("lan", t)}, {"refreshToken", "r1"}};
    EXPECT_FALSE(await(session.reloadTokensSavedByOtherTab()));

    // Another user's stored session.
    secure.values = {{"accessToken", jwtFor("minh", t + 900)}, {"refreshToken", "r2"}};
    EXPECT_FALSE(await(session.reloadTokensSavedByOtherTab()));
    EXPECT_EQ(session.refreshToken(), "r1");

    // Same user, newer tokens.
    secure.values = {{"accessToken", jwtFor("lan", t + 900)}, {"refreshToken", "r2"}};
    EXPECT_TRUE(await(session.reloadTokensSavedByOtherTab()));
    EXPECT_EQ(session.refreshToken(), "r2");
    EXPECT_EQ(session.persistedAccessToken(), jwtFor("lan", t + 900));

    // The in-memory token names nobody: never adopt.
    session.setTokens("unreadable", "r2");
    secure.values = {{"accessToken", jwtFor("lan", t + 1800)}, {"refreshToken", "r3"}};
    EXPECT_FALSE(await(session.reloadTokensSavedByOtherTab()));
}

}  // namespace
