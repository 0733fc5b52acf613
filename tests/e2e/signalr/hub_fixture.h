#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <memory>

#include "dev_server.h"
#include "services/signalr/forever_retry_policy.h"
#include "services/signalr_service.h"
#include "test_support.h"

namespace hubtest {

struct Tokens {
    QString access;
    QString refresh;
    QString userId;
};

// A demo-seeded devserver on a free loopback port that pings every 100 ms, and services whose
// durations are shortened the same way: a reconnect step of 50 ms instead of a second.
class HubTest : public ::testing::Test {
protected:
    static constexpr int kStepMs = 50;

    void SetUp() override {
        devserver::DevServerOptions o;
        o.seed = QStringLiteral("demo");
        o.testControls = true;
        o.pingIntervalMs = 100;
        server = std::make_unique<devserver::DevServer>(o);
        ASSERT_TRUE(server->start());
        clock.start();
    }

    QJsonObject post(const QString& path, const QJsonObject& body) {
        QNetworkRequest request(server->url().resolved(QUrl(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = nam.post(request, QJsonDocument(body).toJson());
        korvi::test::waitUntil([&] { return reply->isFinished(); });
        const QJsonObject out = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return out;
    }

    Tokens login(const QString& username) {
        const QJsonObject o =
            post("api/auth/login", {{"username", username}, {"password", "demo"}});
        return {o.value("accessToken").toString(), o.value("refreshToken").toString(),
                o.value("userId").toString()};
    }

    // A service whose token supplier gives `token` and notes when each attempt asked for it.
    std::unique_ptr<SignalRService> service(const QString& token) {
        auto tokenOf = std::make_shared<QString>(token);
        return service([this, tokenOf]() -> QCoro::Task<QString> {
            attempts << clock.elapsed();
            QString copy = *tokenOf;  // g++ 12 moves from a co_returned capture
            co_return copy;
        });
    }

    std::unique_ptr<SignalRService> service(SignalRService::AccessTokenSupplier supplier) {
        auto s = std::make_unique<SignalRService>(server->url(), std::move(supplier));
        s->setAllowPlainToLoopback(true);
        s->setTimings(HubTimings{100, 2000, 2000});
        s->setStartRetryMs(2 * kStepMs);
        s->setRetryPolicyFactory([] { return std::make_unique<ForeverRetryPolicy>(kStepMs); });
        return s;
    }

    std::unique_ptr<devserver::DevServer> server;
    QNetworkAccessManager nam;
    QElapsedTimer clock;
    QList<qint64> attempts;  // when each connection attempt asked for its token
};

// Every value of the connection-changed signal and every reconnected signal, in order.
struct Lifecycle {
    explicit Lifecycle(SignalRService& s) {
        QObject::connect(&s, &SignalRService::connectionChanged,
                         [this](bool c) { log << (c ? "up" : "down"); });
        QObject::connect(&s, &SignalRService::reconnected, [this] { log << "reconnected"; });
    }
    QStringList log;
};

}  // namespace hubtest
