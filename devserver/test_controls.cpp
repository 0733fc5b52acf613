// Test controls served under test/ when the server runs with them enabled. Each one mirrors a
// DevServer method so in-process tests and scripts against the executable can do the same.
#include <QTimer>

#include "json_views.h"
#include "server_state.h"

namespace devserver {

namespace {

QString userFrom(ServerState& state, const QJsonObject& body) {
    if (body.value("userId").isString()) {
        const QString id = body.value("userId").toString();
        if (state.store.user(id)) return id;
    } else if (body.value("username").isString()) {
        if (const User* u = state.store.userByUsername(body.value("username").toString()))
            return u->id;
    } else {
        throw HttpError{400, QStringLiteral("Field 'username' or 'userId' is required")};
    }
    throw HttpError{404, QStringLiteral("Unknown user")};
}

int intField(const QJsonObject& body, const QString& key, int fallback) {
    const QJsonValue v = body.value(key);
    if (v.isUndefined() || v.isNull()) return fallback;
    if (!v.isDouble()) throw HttpError{400, QStringLiteral("Field '%1' must be a number").arg(key)};
    return v.toInt();
}

constexpr const char* kBadGatewayPage =
    "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>\n"
    "<body><center><h1>502 Bad Gateway</h1></center><hr><center>nginx</center></body></html>\n";

}  // namespace

void registerTestControlRoutes(ServerState& state, DevServer& server) {
    Router& r = state.router;

    r.get("test/clock", Access::Public, [&state](const HttpRequest&, const QString&) {
        return jsonResponse(
            QJsonObject{{"now", isoTime(state.clock.now())}, {"offsetMs", state.clock.offsetMs()}});
    });
    r.post("test/clock", Access::Public,
           [&state, &server](const HttpRequest& request, const QString&) {
               const QJsonObject body = bodyObject(request);
               if (!body.value("shiftMs").isDouble())
                   throw HttpError{400, QStringLiteral("Field 'shiftMs' must be a number")};
               server.shiftClock(qint64(body.value("shiftMs").toDouble()));
               return jsonResponse(QJsonObject{{"now", isoTime(state.clock.now())},
                                               {"offsetMs", state.clock.offsetMs()}});
           });

    r.post("test/routes", Access::Public, [&server](const HttpRequest& request, const QString&) {
        const QJsonObject body = bodyObject(request);
        ForcedRoute rule;
        rule.path = textField(body, "path");
        rule.method = optionalTextField(body, "method").toUpper().toLatin1();
        rule.status = intField(body, "status", 0);
        rule.delayMs = intField(body, "delayMs", 0);
        rule.count = intField(body, "count", -1);
        rule.answerOnArrival = body.value("answerOnArrival").toBool();
        if (body.value("html").toBool()) {
            rule.body = kBadGatewayPage;
            rule.contentType = "text/html";
        } else {
            rule.body = optionalTextField(body, "body").toUtf8();
            const QString type = optionalTextField(body, "contentType");
            if (!type.isEmpty()) rule.contentType = type.toUtf8();
        }
        if (rule.status != 0 && (rule.status < 100 || rule.status > 599))
            throw HttpError{400, QStringLiteral("Field 'status' must be an HTTP status")};
        server.forceRoute(rule);
        return HttpResponse::noContent();
    });
    // {"version", "versionCode", "releaseNote", "forceUpdate", "packageBase64", "checksum"};
    // an empty body withdraws the offer.
    r.post("test/update", Access::Public, [&server](const HttpRequest& request, const QString&) {
        if (request.body.trimmed().isEmpty()) {
            server.offerUpdate(std::nullopt);
            return HttpResponse::noContent();
        }
        const QJsonObject body = bodyObject(request);
        UpdateOffer offer;
        offer.version = textField(body, "version");
        offer.versionCode = intField(body, "versionCode", 0);
        offer.releaseNote = optionalTextField(body, "releaseNote");
        offer.forceUpdate = body.value("forceUpdate").toBool();
        offer.package = QByteArray::fromBase64(optionalTextField(body, "packageBase64").toLatin1());
        if (body.contains("checksum")) offer.checksum = optionalTextField(body, "checksum");
        server.offerUpdate(offer);
        return HttpResponse::noContent();
    });
    r.post("test/routes/clear", Access::Public, [&server](const HttpRequest&, const QString&) {
        server.clearForcedRoutes();
        return HttpResponse::noContent();
    });

    r.get("test/requests", Access::Public, [&state](const HttpRequest&, const QString&) {
        QJsonObject out;
        for (auto it = state.requestCounts.cbegin(); it != state.requestCounts.cend(); ++it)
            out.insert(it.key(), it.value());
        return jsonResponse(out);
    });
    r.post("test/requests/reset", Access::Public, [&server](const HttpRequest&, const QString&) {
        server.resetRequestCounts();
        return HttpResponse::noContent();
    });

    r.post("test/hub/drop", Access::Public,
           [&state, &server](const HttpRequest& request, const QString&) {
               const QJsonObject body = bodyObject(request);
               const int n = server.dropUser(
                   userFrom(state, body), body.value("close").toBool(false),
                   optionalTextField(body, "error"), body.value("allowReconnect").toBool(true));
               return jsonResponse(QJsonObject{{"connections", n}});
           });
    r.post("test/hub/silence", Access::Public,
           [&state, &server](const HttpRequest& request, const QString&) {
               const QJsonObject body = bodyObject(request);
               const int n =
                   server.silenceUser(userFrom(state, body), body.value("silenced").toBool(true));
               return jsonResponse(QJsonObject{{"connections", n}});
           });
    r.post("test/hub/stall", Access::Public,
           [&state, &server](const HttpRequest& request, const QString&) {
               const QJsonObject body = bodyObject(request);
               const int n =
                   server.stallUser(userFrom(state, body), body.value("stalled").toBool(true));
               return jsonResponse(QJsonObject{{"connections", n}});
           });
    r.post("test/hub/refuse", Access::Public,
           [&server](const HttpRequest& request, const QString&) {
               server.refuseHubConnections(intField(bodyObject(request), "ms", 0));
               return HttpResponse::noContent();
           });
    r.post("test/conversations/refuse", Access::Public,
           [&server](const HttpRequest& request, const QString&) {
               const QJsonObject body = bodyObject(request);
               server.refuseMessagesIn(textField(body, "conversationId"),
                                       body.value("refused").toBool(true));
               return HttpResponse::noContent();
           });
    r.post("test/refuse", Access::Public, [&server](const HttpRequest& request, const QString&) {
        // Answer first: the closing port takes this very connection with it.
        const int ms = intField(bodyObject(request), "ms", 0);
        QTimer::singleShot(50, &server, [&server, ms] { server.refuseConnections(ms); });
        return HttpResponse::noContent();
    });
    r.post("test/hub/push", Access::Public,
           [&state, &server](const HttpRequest& request, const QString&) {
               const QJsonObject body = bodyObject(request);
               const int n = server.pushEvent(userFrom(state, body), textField(body, "target"),
                                              arrayField(body, "arguments"));
               return jsonResponse(QJsonObject{{"connections", n}});
           });
    r.get("test/online", Access::Public, [&server](const HttpRequest&, const QString&) {
        return jsonResponse(QJsonArray::fromStringList(server.onlineUserIds()));
    });

    r.post("test/sso", Access::Public, [&state](const HttpRequest& request, const QString&) {
        const QJsonObject body = bodyObject(request);
        const QString userId = userFrom(state, body);
        const int lifetime = intField(body, "lifetimeSeconds", -1);
        const QString token = state.tokens.mintSso(
            userId, lifetime >= 0 ? std::optional<qint64>(lifetime) : std::nullopt);
        return jsonResponse(QJsonObject{{"ssoToken", token}});
    });
    r.post("test/revoke", Access::Public, [&state](const HttpRequest& request, const QString&) {
        state.tokens.revokeUser(userFrom(state, bodyObject(request)));
        return HttpResponse::noContent();
    });
    r.post("test/storage/quota", Access::Public,
           [&state, &server](const HttpRequest& request, const QString&) {
               const QJsonObject body = bodyObject(request);
               if (!body.value("quotaBytes").isDouble())
                   throw HttpError{400, QStringLiteral("Field 'quotaBytes' must be a number")};
               server.setStorageQuota(userFrom(state, body),
                                      qint64(body.value("quotaBytes").toDouble()));
               return HttpResponse::noContent();
           });
}

}  // namespace devserver
