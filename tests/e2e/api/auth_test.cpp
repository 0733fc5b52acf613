#include <QJsonDocument>
#include <QJsonObject>

#include "api_fixture.h"
#include "viewmodels/login_vm.h"

namespace {

using korvi::test::await;
using korvi::test::waitUntil;

class AuthFixture : public ApiFixture {
protected:
    int hubConnects = 0;
    bool cacheHasData = false;

    std::unique_ptr<LoginVM> makeLoginVM() {
        LoginVM::Hooks hooks;
        hooks.connectHub = [this]() -> QCoro::Task<void> {
            ++hubConnects;
            co_return;
        };
        hooks.hasCache = [this](QString) -> QCoro::Task<bool> { co_return cacheHasData; };
        return std::make_unique<LoginVM>(*auth, *session, hooks);
    }
};

TEST_F(AuthFixture, PasswordSignInFillsAndSavesTheSession) {
    auto vm = makeLoginVM();
    vm->setUsername("lan.tran");
    vm->setPassword("demo");
    EXPECT_TRUE(await(vm->login()));
    EXPECT_FALSE(vm->isLoading());
    EXPECT_EQ(hubConnects, 1);
    EXPECT_EQ(session->userId(), server->userIdOf("lan.tran"));
    EXPECT_EQ(session->displayName(), "Trần Thị Lan");
    EXPECT_EQ(AppSession::_tokenPayload(session->accessToken())->value("username").toString(),
              "lan.tran");
    EXPECT_EQ(prefs.values.value("userId"), session->userId());
    EXPECT_EQ(secure.values.value("refreshToken"), session->refreshToken());
}

TEST_F(AuthFixture, SignInRefusalsAndMissingInput) {
    auto vm = makeLoginVM();
    vm->setUsername("   ");
    vm->setPassword("demo");
    EXPECT_FALSE(await(vm->login()));
    EXPECT_EQ(vm->errorMessage(), "Vui lòng nhập đầy đủ");
    EXPECT_EQ(server->requestCount("POST api/auth/login"), 0);

    // The password is sent as typed: a trailing space makes it wrong.
    vm->setUsername("lan.tran");
    EXPECT_FALSE(vm->hasError()) << "typing clears the error flag";
    EXPECT_EQ(vm->errorMessage(), "Vui lòng nhập đầy đủ") << "but keeps the text";
    vm->setPassword("demo ");
    EXPECT_FALSE(await(vm->login()));
    EXPECT_TRUE(vm->hasError());
    EXPECT_FALSE(vm->errorMessage().isEmpty());
    EXPECT_NE(vm->errorMessage(), "Vui lòng nhập đầy đủ");
    EXPECT_EQ(hubConnects, 0);

    const struct {
        QByteArray body;
        int status;
        QString expected;
    } refusals[] = {
        {R"({"message":"Tài khoản đã bị khoá"})", 403, "Tài khoản đã bị khoá"},
        {R"({"message":42})", 400, "42"},
        {"Sai mật khẩu", 401, "Sai mật khẩu"},
        {R"({"title":"Bad Request","status":400})", 400, "Đăng nhập thất bại (mã 400)"},
        {"<html>oops</html>", 502, "Đăng nhập thất bại (mã 502)"},
        {"", 500, "Đăng nhập thất bại (mã 500)"},
    };
    for (const auto& r : refusals) {
        server->forceRoute({"api/auth/login", "POST", r.status, r.body, "text/plain", 0, 1});
        const SignInResult result = await(auth->login("lan.tran", "demo"));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, r.expected) << r.body.toStdString();
    }
    makeClient(QUrl("http://127.0.0.1:1/"));
    EXPECT_EQ(await(auth->login("lan.tran", "demo")).message,
              "Không thể kết nối server, vui lòng kiểm tra mạng");
}

TEST_F(AuthFixture, SingleSignOnSuccessAndFailure) {
    auto vm = makeLoginVM();
    const QString token = server->mintSsoToken("minh.le");
    EXPECT_TRUE(await(vm->tryAutoLogin(token)));
    EXPECT_EQ(session->userId(), server->userIdOf("minh.le"));
    EXPECT_EQ(hubConnects, 1);

    // The same token cannot be used twice; with no stored session the login screen opens with
    // the server's reason.
    await(session->clear());
    server->forceRoute({"api/auth/sso", "POST", 401, R"({"message":"Mã đăng nhập không hợp lệ"})",
                        "application/json", 0, 1});
    auto vm2 = makeLoginVM();
    EXPECT_FALSE(await(vm2->tryAutoLogin(QString("bogus"))));
    EXPECT_TRUE(vm2->hasError());
    EXPECT_EQ(vm2->errorMessage(), "Đăng nhập từ Korvi thất bại: Mã đăng nhập không hợp lệ");

    // An empty token is ignored: no request.
    server->resetRequestCounts();
    EXPECT_FALSE(await(vm2->tryAutoLogin(QString(""))));
    EXPECT_EQ(server->requestCount("POST api/auth/sso"), 0);
}

TEST_F(AuthFixture, FailedSingleSignOnFallsBackToTheStoredSession) {
    signIn();
    makeClient(server->url());  // a new start of the client
    auto vm = makeLoginVM();
    EXPECT_TRUE(await(vm->tryAutoLogin(QString("bogus"))));
    EXPECT_TRUE(vm->errorMessage().startsWith("Đăng nhập từ Korvi thất bại: "));
    EXPECT_EQ(session->displayName(), "Trần Thị Lan");
    EXPECT_EQ(server->requestCount("GET api/auth/me"), 1) << "the restored session was checked";
}

TEST_F(AuthFixture, CachedSessionOpensAtOnceEvenOffline) {
    signIn();
    server->stop();
    makeClient(QUrl("http://127.0.0.1:1/"));
    cacheHasData = true;
    auto vm = makeLoginVM();
    EXPECT_TRUE(await(vm->tryAutoLogin(std::nullopt)));
    // The background check finds no network and keeps the session.
    QTest::qWait(200);
    EXPECT_EQ(expiries, 0);
    EXPECT_FALSE(session->accessToken().isEmpty());
}

TEST_F(AuthFixture, ExpiredTokenWithRefusedRefreshAndNoCacheGoesToLogin) {
    signIn();
    server->revokeTokens("lan.tran");
    server->shiftClock(16 * 60 * 1000);
    makeClient(server->url());
    // The client's clock must see the token as expired too.
    session->setClock([] { return QDateTime::currentDateTimeUtc().addSecs(16 * 60); });
    auto vm = makeLoginVM();
    EXPECT_FALSE(await(vm->tryAutoLogin(std::nullopt)));
    EXPECT_EQ(expiries, 1);
    EXPECT_EQ(hubConnects, 0);
}

TEST_F(AuthFixture, BackgroundCheckEndsAStaleSession) {
    signIn();
    server->revokeTokens("lan.tran");
    server->shiftClock(16 * 60 * 1000);
    makeClient(server->url());
    ASSERT_TRUE(await(session->restore()));
    auth->validateSessionInBackground();
    ASSERT_TRUE(waitUntil([&] { return expiries == 1; }));
    EXPECT_EQ(session->accessToken(), "");
}

// Only the server refusing the session (a 401 that outlives the refresh, a 403) may end it at
// start; a proxy's page or a server error counts as offline, and the session and cache stay.
TEST_F(AuthFixture, SessionCheckFailsOnlyWhenTheServerRefusesTheSession) {
    const QByteArray page = "<html><body><h1>502 Bad Gateway</h1></body></html>";
    const struct {
        const char* name;
        QList<devserver::ForcedRoute> rules;
        bool valid;
    } cases[] = {
        {"proxy error page", {{"api/auth/me", "GET", 502, page, "text/html", 0, 1}}, true},
        {"server error", {{"api/auth/me", "GET", 500, "", "text/plain", 0, 1}}, true},
        {"maintenance text", {{"api/auth/me", "GET", 503, "Bảo trì", "text/plain", 0, 1}}, true},
        {"page answered 200", {{"api/auth/me", "GET", 200, page, "text/html", 0, 1}}, true},
        {"not found", {{"api/auth/me", "GET", 404, "", "text/plain", 0, 1}}, true},
        {"401 while the refresh fails",
         {{"api/auth/me", "GET", 401, "", "text/plain", 0, 1},
          {"api/auth/refresh", "POST", 503, page, "text/html", 0, 1}},
         true},
        {"401 after a renewal", {{"api/auth/me", "GET", 401, "", "text/plain", 0, 2}}, false},
        {"403", {{"api/auth/me", "GET", 403, "", "text/plain", 0, 1}}, false},
    };
    for (const auto& c : cases) {
        signIn();
        makeClient(server->url());  // a new start
        ASSERT_TRUE(await(session->restore()));
        const QString userId = session->userId();
        for (const devserver::ForcedRoute& rule : c.rules) server->forceRoute(rule);
        EXPECT_EQ(await(auth->validateSession()), c.valid) << c.name;
        server->clearForcedRoutes();
        EXPECT_EQ(expiries, 0) << c.name;
        EXPECT_TRUE(deletedCaches.isEmpty()) << c.name;
        if (!c.valid) continue;
        EXPECT_FALSE(session->accessToken().isEmpty()) << c.name;
        EXPECT_EQ(session->userId(), userId) << c.name;
        EXPECT_EQ(session->displayName(), "Trần Thị Lan") << c.name;
    }
}

// Null means absent: the stored identity stays unless the answer gives a value.
TEST_F(AuthFixture, SessionCheckTakesOnlyTheIdentityItIsGiven) {
    signIn();
    const QString userId = session->userId();
    const struct {
        QByteArray body;
        QString displayName;
        QString avatarUrl;
    } cases[] = {
        {R"({"userId":null,"displayName":null,"avatarUrl":null})", "Trần Thị Lan", ""},
        {R"({})", "Trần Thị Lan", ""},
        {R"({"displayName":"Lan Trần","avatarUrl":"https://a.vn/lan.png"})", "Lan Trần",
         "https://a.vn/lan.png"},
    };
    for (const auto& c : cases) {
        server->forceRoute({"api/auth/me", "GET", 200, c.body, "application/json", 0, 1});
        EXPECT_TRUE(await(auth->validateSession())) << c.body.data();
        EXPECT_EQ(session->userId(), userId) << c.body.data();
        EXPECT_EQ(session->displayName(), c.displayName) << c.body.data();
        EXPECT_EQ(session->avatarUrl(), c.avatarUrl) << c.body.data();
        EXPECT_EQ(prefs.values.value("userId"), userId) << c.body.data();
        EXPECT_EQ(prefs.values.value("displayName"), c.displayName) << c.body.data();
    }
}

TEST_F(AuthFixture, SignOutRevokesTheRefreshTokenAtTheServer) {
    signIn();
    const QString refresh = session->refreshToken();
    bool lockCleared = false;
    auth->setAppLockClearer([&]() -> QCoro::Task<void> {
        lockCleared = true;
        co_return;
    });
    await(auth->logout());
    EXPECT_TRUE(lockCleared);
    EXPECT_EQ(session->accessToken(), "");
    EXPECT_EQ(deletedCaches.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return server->requestCount("POST api/auth/logout") == 1; }));

    HttpRequest retry;
    retry.method = "POST";
    retry.path = "api/auth/refresh";
    QJsonObject body;
    body.insert("refreshToken", refresh);
    retry.json = body;
    EXPECT_FALSE(failureOf(api->sendPlain(retry), "x").isEmpty()) << "revoked";
}

}  // namespace
