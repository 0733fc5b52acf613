#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "dev_server.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/session.h"
#include "test_support.h"

// A client core (session over in-memory stores, REST client, sign-in) against an in-process
// development server with the demo company.
class ApiFixture : public ::testing::Test {
public:
    std::unique_ptr<devserver::DevServer> server;
    MemorySecureStore secure;
    MemoryPreferences prefs;
    std::unique_ptr<AppSession> session;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<AuthService> auth;
    QStringList deletedCaches;
    int expiries = 0;

    void SetUp() override { startServer(); }

    void startServer(devserver::DevServerOptions options = {}) {
        options.seed = QStringLiteral("demo");
        options.testControls = true;
        server = std::make_unique<devserver::DevServer>(options);
        ASSERT_TRUE(server->start());
        makeClient(server->url());
    }

    void makeClient(const QUrl& baseUrl, HttpTimeouts timeouts = {}) {
        auth.reset();
        api.reset();
        session = std::make_unique<AppSession>(secure, prefs);
        session->setCacheDeleter([this](QString userId) -> QCoro::Task<void> {
            deletedCaches.append(userId);
            co_return;
        });
        api = std::make_unique<ApiService>(ApiService::Options{baseUrl, timeouts, true}, *session);
        QObject::connect(api.get(), &ApiService::sessionExpired, [this] { ++expiries; });
        auth = std::make_unique<AuthService>(*api, *session);
    }

    void signIn(const QString& user = QStringLiteral("lan.tran")) {
        const SignInResult result = korvi::test::await(auth->login(user, QStringLiteral("demo")));
        ASSERT_TRUE(result.ok) << result.message.toStdString();
    }

    HttpRequest get(const QString& path) {
        HttpRequest request;
        request.path = path;
        return request;
    }

    // Runs a request to completion, giving the ApiException text or "" on success.
    QString failureOf(QCoro::Task<HttpResponse> task, const QString& fallback) {
        try {
            korvi::test::await(std::move(task));
            return {};
        } catch (const HttpClientError& e) {
            return ApiService::_toApiException(e.error(), fallback).message();
        }
    }
};
