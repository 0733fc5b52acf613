// Sign-in, refresh rotation and revocation, single sign-on and bearer checks.
#include "devserver_fixture.h"

namespace devserver::test {
namespace {

QJsonObject claimsOf(const QString& jwt) {
    const QStringList parts = jwt.split(QLatin1Char('.'));
    if (parts.size() != 3) return {};
    return QJsonDocument::fromJson(
               QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding))
        .object();
}

class AuthTest : public DevServerTest {};

TEST_F(AuthTest, LoginIssuesTokenWithExpiryAndUserName) {
    const HttpResult r =
        http->post("api/auth/login", {{"username", "lan.tran"}, {"password", "demo"}});
    ASSERT_EQ(r.status, 200);
    const QJsonObject o = r.object();
    EXPECT_EQ(o.value("displayName").toString(), QStringLiteral("Trần Thị Lan"));
    EXPECT_FALSE(o.value("userId").toString().isEmpty());
    EXPECT_FALSE(o.value("refreshToken").toString().isEmpty());
    EXPECT_TRUE(o.value("avatarUrl").toString().startsWith(server->url().toString()));

    const QJsonObject claims = claimsOf(o.value("accessToken").toString());
    EXPECT_EQ(claims.value("username").toString(), QStringLiteral("lan.tran"));
    const qint64 exp = qint64(claims.value("exp").toDouble());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    EXPECT_NEAR(double(exp - now), 15 * 60, 5);

    const HttpResult me = http->get("api/auth/me", o.value("accessToken").toString());
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.object().value("userId"), o.value("userId"));
}

TEST_F(AuthTest, WrongCredentialsAreRefusedWithAJsonMessage) {
    for (const auto& [user, password] :
         {std::pair{"lan.tran", "wrong"}, std::pair{"nobody", "demo"},
          std::pair{"lan.tran", "demo "}}) {
        const HttpResult r =
            http->post("api/auth/login", {{"username", user}, {"password", password}});
        EXPECT_EQ(r.status, 401) << user << "/" << password;
        EXPECT_FALSE(r.object().value("message").toString().isEmpty());
    }
}

TEST_F(AuthTest, MalformedBodiesGetAPlainTextReason) {
    struct Case {
        const char* path;
        QByteArray body;
        QByteArray contentType;
        int status;
    };
    const Case cases[] = {
        {"api/auth/login", "{\"username\":", "application/json", 400},
        {"api/auth/login", "[]", "application/json", 400},
        {"api/auth/login", "{\"username\":5,\"password\":\"demo\"}", "application/json", 400},
        {"api/auth/login", "{\"username\":\"lan.tran\"}", "application/json", 400},
        {"api/auth/refresh", "{}", "application/json", 400},
        {"api/auth/sso", "{\"ssoToken\":\"\"}", "application/json", 400},
        {"api/auth/login", "username=lan.tran", "application/x-www-form-urlencoded", 415},
    };
    for (const Case& c : cases) {
        const HttpResult r = http->send("POST", c.path, c.body, {}, c.contentType);
        EXPECT_EQ(r.status, c.status) << c.path << " " << c.body.constData();
        EXPECT_TRUE(r.headers.value("content-type").startsWith("text/plain")) << c.body.constData();
        EXPECT_FALSE(r.text().trimmed().isEmpty());
        EXPECT_FALSE(r.text().trimmed().startsWith(QLatin1Char('<')));
    }
}

TEST_F(AuthTest, RefreshRotatesAndAUsedTokenIsRefused) {
    const Session first = http->login("lan.tran");
    const HttpResult r1 = http->post("api/auth/refresh", {{"refreshToken", first.refreshToken}});
    ASSERT_EQ(r1.status, 200);
    const QString second = r1.object().value("refreshToken").toString();
    EXPECT_NE(second, first.refreshToken);
    EXPECT_EQ(http->get("api/auth/me", r1.object().value("accessToken").toString()).status, 200);

    EXPECT_EQ(http->post("api/auth/refresh", {{"refreshToken", first.refreshToken}}).status, 401);
    EXPECT_EQ(http->post("api/auth/refresh", {{"refreshToken", second}}).status, 200);
}

TEST_F(AuthTest, LogoutRevokesTheRefreshToken) {
    const Session s = http->login("minh.le");
    EXPECT_EQ(
        http->post("api/auth/logout", {{"refreshToken", s.refreshToken}}, s.accessToken).status,
        204);
    EXPECT_EQ(http->post("api/auth/refresh", {{"refreshToken", s.refreshToken}}).status, 401);
}

TEST_F(AuthTest, ExpiredRefreshTokenIsRefused) {
    const Session s = http->login("lan.tran");
    server->shiftClock(31LL * 24 * 3600 * 1000);
    EXPECT_EQ(http->post("api/auth/refresh", {{"refreshToken", s.refreshToken}}).status, 401);
}

TEST_F(AuthTest, BadOrExpiredBearerGets401) {
    const Session s = http->login("lan.tran");
    QString tampered = s.accessToken;
    tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == QLatin1Char('A') ? 'B' : 'A';
    const QString otherKey = QStringLiteral(  // right shape, signed with another key
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJleHAiOjQxMDI0NDQ4MDAsInN1YiI6InUtMDAwMDAzIiwid"
        "XNlcm5hbWUiOiJsYW4udHJhbiJ9.dGhpcyBpcyBub3QgdGhlIHJpZ2h0IHNpZ25hdHVyZSEhISE");
    for (const QString& token : {QString(), QStringLiteral("garbage"), tampered, otherKey}) {
        const HttpResult r = http->get("api/conversations", token);
        EXPECT_EQ(r.status, 401) << token.toStdString();
        EXPECT_TRUE(r.headers.contains("www-authenticate"));
    }
    EXPECT_EQ(http->get("api/conversations", s.accessToken).status, 200);
    server->shiftClock(16 * 60 * 1000);
    EXPECT_EQ(http->get("api/conversations", s.accessToken).status, 401);
}

TEST_F(AuthTest, SingleSignOnTokenWorksOnceAndExpires) {
    const QString token = server->mintSsoToken(QStringLiteral("minh.le"));
    const HttpResult r = http->post("api/auth/sso", {{"ssoToken", token}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.object().value("userId").toString(), server->userIdOf(QStringLiteral("minh.le")));
    EXPECT_EQ(claimsOf(r.object().value("accessToken").toString()).value("username").toString(),
              QStringLiteral("minh.le"));

    const HttpResult again = http->post("api/auth/sso", {{"ssoToken", token}});
    EXPECT_EQ(again.status, 401);
    EXPECT_FALSE(again.object().value("message").toString().isEmpty());

    const QString shortLived = server->mintSsoToken(QStringLiteral("minh.le"), 60);
    server->shiftClock(61 * 1000);
    EXPECT_EQ(http->post("api/auth/sso", {{"ssoToken", shortLived}}).status, 401);
}

}  // namespace
}  // namespace devserver::test
