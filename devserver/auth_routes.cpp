// Sign-in, single sign-on, token refresh, sign-out and the current user.
#include "json_views.h"
#include "server_state.h"

namespace devserver {

namespace {

HttpResponse refusal(const QString& message) {
    // Sign-in refusals carry a JSON "message" the login screen shows.
    return jsonResponse(QJsonObject{{"message", message}}, 401);
}

HttpResponse signedIn(ServerState& state, const User& user) {
    const TokenService::Pair pair = state.tokens.issue(user);
    return jsonResponse(QJsonObject{{"accessToken", pair.accessToken},
                                    {"refreshToken", pair.refreshToken},
                                    {"userId", user.id},
                                    {"displayName", user.displayName},
                                    {"avatarUrl", userAvatarUrl(user, state.baseUrl)}});
}

}  // namespace

QString ServerState::requireUser(const HttpRequest& request) const {
    const QByteArray authorization = request.header("authorization");
    if (!authorization.startsWith("Bearer "))
        throw HttpError{401, {}, {{"WWW-Authenticate", "Bearer"}}};
    const auto check = tokens.checkAccess(authorization.mid(7).trimmed());
    if (!check.error.isEmpty() || !store.user(check.userId))
        throw HttpError{
            401,
            {},
            {{"WWW-Authenticate", "Bearer error=\"invalid_token\", error_description=\"" +
                                      check.error.toUtf8() + "\""}}};
    return check.userId;
}

void registerAuthRoutes(ServerState& state) {
    Router& r = state.router;
    r.post("api/auth/login", Access::Public, [&state](const HttpRequest& request, const QString&) {
        const QJsonObject body = bodyObject(request);
        const QString username = textField(body, "username");
        const QString password = textField(body, "password", true);
        User* user = state.store.userByUsername(username);
        if (!user || user->password != password)
            return refusal(QStringLiteral("Tên đăng nhập hoặc mật khẩu không đúng"));
        return signedIn(state, *user);
    });

    r.post("api/auth/sso", Access::Public, [&state](const HttpRequest& request, const QString&) {
        const QString token = textField(bodyObject(request), "ssoToken");
        const auto userId = state.tokens.consumeSso(token);
        const User* user = userId ? state.store.user(*userId) : nullptr;
        if (!user)
            return refusal(QStringLiteral("Mã đăng nhập Korvi không hợp lệ hoặc đã hết hạn"));
        return signedIn(state, *user);
    });

    r.post("api/auth/refresh", Access::Public,
           [&state](const HttpRequest& request, const QString&) {
               const QString token = textField(bodyObject(request), "refreshToken");
               const auto userId = state.tokens.consumeRefresh(token);
               const User* user = userId ? state.store.user(*userId) : nullptr;
               if (!user)
                   return HttpResponse::text(401, QStringLiteral("Phiên đăng nhập đã hết hạn"));
               const TokenService::Pair pair = state.tokens.issue(*user);
               return jsonResponse(QJsonObject{{"accessToken", pair.accessToken},
                                               {"refreshToken", pair.refreshToken}});
           });

    // Revokes the refresh token it is given; the access token may already have expired.
    r.post("api/auth/logout", Access::Public, [&state](const HttpRequest& request, const QString&) {
        state.tokens.revokeRefresh(textField(bodyObject(request), "refreshToken"));
        return HttpResponse::noContent();
    });

    r.get("api/auth/me", Access::User, [&state](const HttpRequest&, const QString& userId) {
        const User* user = state.store.user(userId);
        return jsonResponse(QJsonObject{{"userId", user->id},
                                        {"username", user->username},
                                        {"displayName", user->displayName},
                                        {"email", user->email},
                                        {"avatarUrl", userAvatarUrl(*user, state.baseUrl)}});
    });
}

}  // namespace devserver
