// Directory, presence, own picture, chat settings and joining source discussion groups.
#include "chat_actions.h"
#include "hub.h"
#include "images.h"
#include "json_views.h"
#include "multipart.h"
#include "server_state.h"

namespace devserver {

namespace {

constexpr qint64 kMaxPictureBytes = 10LL * 1024 * 1024;

}  // namespace

void registerUserRoutes(ServerState& state) {
    Router& r = state.router;
    Store& store = state.store;

    // Departments, then divisions, in the order their first member appears.
    r.get("api/users/contacts", Access::User, [&](const HttpRequest&, const QString&) {
        QList<QPair<QString, QList<QPair<QString, QJsonArray>>>> tree;
        for (const User& u : store.users()) {
            auto dept = std::find_if(tree.begin(), tree.end(),
                                     [&](const auto& d) { return d.first == u.department; });
            if (dept == tree.end()) {
                tree.append({u.department, {}});
                dept = tree.end() - 1;
            }
            auto div = std::find_if(dept->second.begin(), dept->second.end(),
                                    [&](const auto& d) { return d.first == u.division; });
            if (div == dept->second.end()) {
                dept->second.append({u.division, {}});
                div = dept->second.end() - 1;
            }
            div->second.append(contactJson(u, state.baseUrl));
        }
        QJsonArray out;
        for (const auto& dept : tree) {
            QJsonArray divisions;
            for (const auto& div : dept.second)
                divisions.append(QJsonObject{{"division", div.first}, {"users", div.second}});
            out.append(QJsonObject{{"department", dept.first}, {"divisions", divisions}});
        }
        return jsonResponse(out);
    });

    r.get("api/users/online", Access::User, [&](const HttpRequest&, const QString&) {
        return jsonResponse(
            QJsonArray::fromStringList(state.hub ? state.hub->onlineUserIds() : QStringList()));
    });

    r.post(
        "api/users/avatar", Access::User, [&](const HttpRequest& request, const QString& userId) {
            const FormPart picture =
                pictureUpload(request, QStringLiteral("avatar"), kMaxPictureBytes);
            User* u = store.user(userId);
            u->hasAvatar = true;
            u->avatarFileId = saveUpload(state, StoredFile{{},
                                                           picture.fileName,
                                                           QString::fromLatin1(picture.contentType),
                                                           picture.data,
                                                           {},
                                                           {},
                                                           0})
                                  .id;
            u->avatarVersion += 1;
            return jsonResponse(QJsonObject{{"avatarUrl", userAvatarUrl(*u, state.baseUrl)}});
        });

    r.post("api/users/avatar/remove", Access::User, [&](const HttpRequest&, const QString& userId) {
        User* u = store.user(userId);
        u->hasAvatar = false;
        u->avatarFileId.clear();
        u->avatarVersion += 1;
        return HttpResponse::noContent();
    });

    // Pictures are public: an image view cannot send a bearer token.
    r.get("api/users/{id}/avatar", Access::Public, [&](const HttpRequest& request, const QString&) {
        const User* u = store.user(request.param("id"));
        if (!u || !u->hasAvatar) throw HttpError{404, QStringLiteral("Không có ảnh đại diện")};
        if (!u->avatarFileId.isEmpty()) return servePicture(state, u->avatarFileId);
        HttpResponse response = HttpResponse::bytes(avatarPng(u->displayName), "image/png");
        response.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=3600")));
        return response;
    });

    r.get("api/chat-settings", Access::User, [&](const HttpRequest&, const QString&) {
        return jsonResponse(QJsonObject{{"deleteTimeLimitMinutes", store.deleteTimeLimitMinutes},
                                        {"selectionLimit", store.selectionLimit}});
    });

    r.get("api/source-conversations/types", Access::User, [&](const HttpRequest&, const QString&) {
        QJsonArray out;
        for (const SourceType& t : store.sourceTypes)
            out.append(QJsonObject{{"code", t.code}, {"name", t.name}});
        return jsonResponse(out);
    });

    r.post("api/source-conversations/join", Access::User,
           [&](const HttpRequest& request, const QString& userId) {
               const QJsonObject body = bodyObject(request);
               const QString type = textField(body, "sourceType").trimmed();
               const QString code = textField(body, "sourceCode").trimmed();
               const bool knownType =
                   std::any_of(store.sourceTypes.cbegin(), store.sourceTypes.cend(),
                               [&](const SourceType& t) { return t.code == type; });
               if (!knownType) throw HttpError{400, QStringLiteral("Loại nhóm không hợp lệ")};
               Conversation* c = store.bySource(type, code);
               if (!c)
                   throw HttpError{
                       404, QStringLiteral("Không tìm thấy nhóm trao đổi với mã %1").arg(code)};
               if (!c->member(userId)) {
                   const QStringList existing = c->memberIds();
                   c->members.append(Member{userId});
                   announceConversation(state, *c, QStringLiteral("AddedToConversation"), {userId});
                   announceConversation(state, *c, QStringLiteral("AddedToConversation"), existing);
                   postSystemMessage(state, *c, userId, QStringLiteral("đã tham gia nhóm"));
               } else {
                   c->member(userId)->hidden = false;
               }
               return jsonResponse(QJsonObject{{"conversationId", c->id}});
           });
}

}  // namespace devserver
