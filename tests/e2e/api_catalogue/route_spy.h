#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "api_fixture.h"
#include "server_state.h"
#include "test_support.h"

// Routes answered by the test instead of the development server (which may not serve them yet,
// or serves them with answers a test wants to choose): each keeps the requests it received so
// the test can read their query, body and form.
struct RouteSpy {
    QList<devserver::HttpRequest> requests;
    devserver::HttpResponse answer;

    const devserver::HttpRequest& last() const { return requests.last(); }
    QJsonObject body() const { return QJsonDocument::fromJson(last().body).object(); }
    QString query(const char* key) const {
        return last().query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    }
};

class CatalogueFixture : public ApiFixture {
public:
    void SetUp() override {
        ApiFixture::SetUp();
        signIn();
    }

    // Ahead of the server's own routes, literal or parameterised.
    std::shared_ptr<RouteSpy> spy(const QByteArray& method, const QString& path,
                                  const QByteArray& answerJson = {}) {
        auto s = std::make_shared<RouteSpy>();
        s->answer = answerJson.isEmpty() ? devserver::HttpResponse::noContent()
                                         : devserver::HttpResponse::json(answerJson);
        server->state().router.addFirst(method, path, devserver::Access::User,
                                        [s](const devserver::HttpRequest& request, const QString&) {
                                            s->requests.append(request);
                                            return s->answer;
                                        });
        return s;
    }

    void force(const QString& path, int status, const QByteArray& body = {},
               const QByteArray& contentType = "application/json", int count = -1) {
        devserver::ForcedRoute rule;
        rule.path = path;
        rule.status = status;
        rule.body = body;
        rule.contentType = contentType;
        rule.count = count;
        server->forceRoute(rule);
    }

    // The ApiException text of a failed operation, "" when it succeeded.
    template <typename T>
    static QString failure(QCoro::Task<T> task) {
        try {
            korvi::test::await(std::move(task));
            return {};
        } catch (const ApiException& e) {
            return e.message();
        }
    }

    static QByteArray json(const QJsonObject& object) {
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    static QByteArray json(const QJsonArray& array) {
        return QJsonDocument(array).toJson(QJsonDocument::Compact);
    }
};
