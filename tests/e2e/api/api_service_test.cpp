#include <QTcpServer>

#include "api_fixture.h"

namespace {

using korvi::test::await;
using korvi::test::waitUntil;

constexpr qint64 kPastAccessTokenLifetimeMs = 16 * 60 * 1000;

TEST_F(ApiFixture, TenRequestsFailingWith401TogetherShareOneRefreshAndAreRepeatedOnce) {
    signIn();
    const QString before = session->accessToken();
    server->shiftClock(kPastAccessTokenLifetimeMs);  // every access token now expired
    server->resetRequestCounts();

    int done = 0;
    int failed = 0;
    for (int i = 0; i < 10; ++i) {
        [](ApiFixture* f, int* done, int* failed) -> QCoro::Task<void> {
            try {
                co_await f->api->send(f->get(QStringLiteral("api/auth/me")));
            } catch (const HttpClientError&) {
                ++*failed;
            }
            ++*done;
        }(this, &done, &failed);
    }
    ASSERT_TRUE(waitUntil([&] { return done == 10; }));
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(server->requestCount("POST api/auth/refresh"), 1);
    EXPECT_EQ(server->requestCount("GET api/auth/me"), 20) << "each sent once, repeated once";
    EXPECT_NE(session->accessToken(), before);
    EXPECT_EQ(secure.values.value("accessToken"), session->accessToken()) << "renewal is saved";
}

TEST_F(ApiFixture, RequestSentWithAnOldTokenIsRepeatedWithoutASecondRefresh) {
    signIn();
    // The server holds this answer back and then refuses it, as if the token had just expired.
    server->forceRoute(
        {QStringLiteral("api/conversations"), "GET", 401, "expired", "text/plain", 400, 1});
    bool finished = false;
    int status = 0;
    [](ApiFixture* f, bool* finished, int* status) -> QCoro::Task<void> {
        const HttpResponse r = co_await f->api->send(f->get(QStringLiteral("api/conversations")));
        *status = r.status;
        *finished = true;
    }(this, &finished, &status);
    // Meanwhile another caller renews the token.
    EXPECT_EQ(await(api->refreshToken()), std::optional<bool>(true));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(api->refreshRequestsSent(), 1);
}

TEST_F(ApiFixture, RequestRefusedAgainAfterARefreshFailsWithTheSecondRefusal) {
    signIn();
    server->forceRoute(
        {QStringLiteral("api/conversations"), "GET", 401, "Không có quyền", "text/plain", 0, 2});
    EXPECT_EQ(failureOf(api->send(get(QStringLiteral("api/conversations"))), "Lỗi"),
              "Không có quyền");
    EXPECT_EQ(api->refreshRequestsSent(), 1);
    EXPECT_EQ(server->requestCount("GET api/conversations"), 2) << "repeated once, not more";
    EXPECT_EQ(expiries, 0);
}

TEST_F(ApiFixture, RefusedRefreshEndsTheSessionOnceForAllWaiters) {
    signIn();
    server->revokeTokens(QStringLiteral("lan.tran"));
    server->shiftClock(kPastAccessTokenLifetimeMs);
    QStringList failures;
    for (int i = 0; i < 3; ++i) {
        [](ApiFixture* f, QStringList* out) -> QCoro::Task<void> {
            try {
                co_await f->api->send(f->get(QStringLiteral("api/conversations")));
                out->append(QStringLiteral("ok"));
            } catch (const HttpClientError& e) {
                out->append(ApiService::_toApiException(e.error(), "Lỗi tải danh sách hội thoại")
                                .message());
            }
        }(this, &failures);
    }
    ASSERT_TRUE(waitUntil([&] { return failures.size() == 3; }));
    EXPECT_EQ(expiries, 1);
    EXPECT_EQ(deletedCaches, QStringList{server->userIdOf("lan.tran")});
    EXPECT_EQ(session->accessToken(), "");
    EXPECT_TRUE(secure.values.isEmpty());
    for (const QString& f : failures) EXPECT_NE(f, "ok");
    EXPECT_EQ(api->refreshRequestsSent(), 1);
}

TEST_F(ApiFixture, RefreshThatTimesOutEndsNothing) {
    signIn();
    makeClient(server->url(), HttpTimeouts{500, 300, 500});
    ASSERT_TRUE(await(session->restore()));
    server->forceRoute({QStringLiteral("api/auth/refresh"), "POST", 0, {}, {}, 2000, -1});
    server->shiftClock(kPastAccessTokenLifetimeMs);
    const QString failure = failureOf(api->send(get(QStringLiteral("api/auth/me"))), "Lỗi");
    EXPECT_EQ(failure, "Lỗi (mã 401)") << "the request fails with its own 401";
    EXPECT_EQ(expiries, 0);
    EXPECT_TRUE(deletedCaches.isEmpty());
    EXPECT_FALSE(session->accessToken().isEmpty());
    EXPECT_EQ(await(api->refreshToken()), std::nullopt);
}

// Only a readable answer without a token refuses the session; a portal's or proxy's page, or an
// answer cut off on the way, says nothing about the tokens.
TEST_F(ApiFixture, OnlyARefreshAnswerObjectWithoutATokenEndsTheSession) {
    const struct {
        const char* name;
        QByteArray body;
        QByteArray contentType;
        std::optional<bool> renewed;
    } cases[] = {
        {"portal page", "<html><body>Đăng nhập Wi-Fi</body></html>", "text/html", std::nullopt},
        {"cut off", R"({"accessToken":"eyJhbGciOi)", "application/json", std::nullopt},
        {"empty", "", "application/json", std::nullopt},
        {"null", "null", "application/json", std::nullopt},
        {"list", R"([{"accessToken":"x"}])", "application/json", std::nullopt},
        {"object without a token", R"({"error":"invalid_grant"})", "application/json", false},
    };
    for (const auto& c : cases) {
        signIn();
        const int expiriesBefore = expiries;
        const qsizetype deletedBefore = deletedCaches.size();
        const QString token = session->accessToken();
        server->forceRoute({"api/auth/refresh", "POST", 200, c.body, c.contentType, 0, 1});
        EXPECT_EQ(await(api->refreshToken()), c.renewed) << c.name;
        const int ended = c.renewed == false ? 1 : 0;
        EXPECT_EQ(expiries - expiriesBefore, ended) << c.name;
        EXPECT_EQ(deletedCaches.size() - deletedBefore, ended) << c.name;
        EXPECT_EQ(session->accessToken() == token, !ended) << c.name;
    }
}

TEST_F(ApiFixture, EmptyRefreshTokenLeavesTheSessionAlone) {
    signIn();
    session->setTokens(session->accessToken(), "");
    secure.values["refreshToken"] = "";  // nothing newer stored by another instance either
    EXPECT_EQ(await(api->refreshToken()), std::optional<bool>(false));
    EXPECT_EQ(expiries, 0);
    EXPECT_FALSE(session->accessToken().isEmpty());
}

TEST_F(ApiFixture, FailuresBecomeTheMessagesUsersSee) {
    signIn();
    const QString fallback = QStringLiteral("Lỗi tải tin nhắn");
    struct Case {
        const char* name;
        devserver::ForcedRoute rule;
        QString expected;
    } cases[] = {
        {"plain text",
         {"api/conversations", "GET", 400, "Nhóm đã bị khoá", "text/plain", 0, 1},
         "Nhóm đã bị khoá"},
        {"html page",
         {"api/conversations", "GET", 502, "  <html><body>Bad gateway</body></html>", "text/html",
          0, 1},
         "Lỗi tải tin nhắn (mã 502)"},
        {"empty body",
         {"api/conversations", "GET", 500, "", "text/plain", 0, 1},
         "Lỗi tải tin nhắn (mã 500)"},
        {"json problem",
         {"api/conversations", "GET", 400, R"({"title":"Bad Request","status":400})",
          "application/problem+json", 0, 1},
         "Lỗi tải tin nhắn (mã 400)"},
        {"json list",
         {"api/conversations", "GET", 422, R"(["Nội dung trống"])", "application/json", 0, 1},
         "Lỗi tải tin nhắn (mã 422)"},
        {"json text",
         {"api/conversations", "GET", 409, R"("Đã tồn tại")", "application/json", 0, 1},
         "Lỗi tải tin nhắn (mã 409)"},
        {"json cut off",
         {"api/conversations", "GET", 500, R"({"title":"Internal Ser)", "application/json", 0, 1},
         "Lỗi tải tin nhắn (mã 500)"},
    };
    for (const Case& c : cases) {
        server->forceRoute(c.rule);
        EXPECT_EQ(failureOf(api->send(get("api/conversations")), fallback), c.expected) << c.name;
    }

    // A server that never answers.
    makeClient(server->url(), HttpTimeouts{300, 300, 300});
    ASSERT_TRUE(await(session->restore()));
    server->forceRoute({"api/conversations", "GET", 0, {}, {}, 2000, 1});
    EXPECT_EQ(failureOf(api->send(get("api/conversations")), fallback),
              "Máy chủ phản hồi quá lâu, vui lòng thử lại");

    // Nobody listening.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    makeClient(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    EXPECT_EQ(failureOf(api->send(get("api/conversations")), fallback),
              "Không thể kết nối máy chủ, vui lòng kiểm tra mạng");

    // Plain HTTP to another machine is never sent, not even in a development build.
    makeClient(QUrl(QStringLiteral("http://192.0.2.1:%1/").arg(port)));
    EXPECT_EQ(failureOf(api->send(get("api/conversations")), fallback), fallback);
}

TEST_F(ApiFixture, RequestsWaitingWhenTheClientGoesAwayEndAsCancelled) {
    // The answer's queued resumption dies with the reply: without care these senders would hang
    // forever, and their frames leak.
    for (const bool disposedFirst : {false, true}) {
        makeClient(server->url());
        signIn();
        server->resetRequestCounts();
        server->forceRoute({"api/conversations", "GET", 200, "[]", "application/json", 5000, 1});
        std::optional<HttpError::Kind> end;
        [](ApiFixture* f, std::optional<HttpError::Kind>* end) -> QCoro::Task<void> {
            try {
                co_await f->api->send(f->get(QStringLiteral("api/conversations")));
            } catch (const HttpClientError& e) {
                *end = e.error().kind;
            }
        }(this, &end);
        ASSERT_TRUE(waitUntil([&] { return server->requestCount("GET api/conversations") == 1; }));
        if (disposedFirst) api->dispose();
        auth.reset();
        api.reset();
        EXPECT_EQ(end, std::optional(HttpError::Kind::Cancelled)) << disposedFirst;
    }
}

TEST_F(ApiFixture, ListReaderTakesEmptyAndNullAsNoItemsAndRejectsOtherShapes) {
    signIn();
    const struct {
        QByteArray body;
        bool readable;
    } cases[] = {{"", true},        {"null", true}, {" null\n", true}, {R"({"a":1})", false},
                 {R"("x")", false}, {"[{", false}};
    for (const auto& c : cases) {
        server->forceRoute({"api/conversations", "GET", 200, c.body, "application/json", 0, 1});
        if (c.readable) {
            EXPECT_TRUE(await(api->_getList("api/conversations", "Lỗi")).isEmpty())
                << c.body.data();
        } else {
            EXPECT_THROW(await(api->_getList("api/conversations", "Lỗi")), std::runtime_error)
                << c.body.data();
        }
    }
    EXPECT_FALSE(await(api->_getList("api/conversations", "Lỗi")).isEmpty());
}

}  // namespace
