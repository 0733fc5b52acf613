#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "http_front.h"

namespace devserver {

// Thrown by handlers; the dispatcher turns it into a plain-text answer.
struct HttpError {
    int status;
    QString message;
    QList<QPair<QByteArray, QByteArray>> headers = {};
};

enum class Access { Public, User };

// `userId` is the bearer's user for routes with Access::User, empty otherwise.
using Handler = std::function<HttpResponse(const HttpRequest& request, const QString& userId)>;

class Router {
public:
    struct Route {
        QByteArray method;
        QString pattern;
        QStringList segments;
        Access access;
        Handler handler;
    };
    struct Match {
        const Route* route = nullptr;
        QHash<QString, QString> params;
        bool pathKnown = false;  // some route has this path with another method
    };

    void add(const QByteArray& method, const QString& pattern, Access access, Handler handler);
    // Like add, but ahead of every route already there (tests that answer a route themselves).
    void addFirst(const QByteArray& method, const QString& pattern, Access access, Handler handler);
    void get(const QString& pattern, Access access, Handler handler) {
        add("GET", pattern, access, std::move(handler));
    }
    void post(const QString& pattern, Access access, Handler handler) {
        add("POST", pattern, access, std::move(handler));
    }
    Match find(const QByteArray& method, const QString& path) const;
    // The route pattern a path belongs to, whatever the method ("" when none).
    QString patternOf(const QString& path) const;

private:
    QList<Route> routes_;
};

// Strict readers of request bodies and queries; each throws HttpError(400) with the reason.
QJsonObject bodyObject(const HttpRequest& request);
QString textField(const QJsonObject& body, const QString& key, bool allowEmpty = false);
QString optionalTextField(const QJsonObject& body, const QString& key);  // null or absent → ""
bool boolField(const QJsonObject& body, const QString& key);
QJsonArray arrayField(const QJsonObject& body, const QString& key);
std::optional<int> intQuery(const HttpRequest& request, const QString& key, int min, int max);
std::optional<QDateTime> timeQuery(const HttpRequest& request, const QString& key);
std::optional<QDateTime> parseTime(const QString& text);

QByteArray toJsonBytes(const QJsonObject& object);
QByteArray toJsonBytes(const QJsonArray& array);
HttpResponse jsonResponse(const QJsonObject& object, int status = 200);
HttpResponse jsonResponse(const QJsonArray& array, int status = 200);

}  // namespace devserver
