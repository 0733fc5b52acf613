// Conversation list, history paging, pinned messages, receipts and per-user settings.
#include <algorithm>

#include "chat_actions.h"
#include "hub.h"
#include "json_views.h"
#include "multipart.h"
#include "server_state.h"

namespace devserver {

Conversation& memberConversation(ServerState& state, const QString& id, const QString& userId) {
    Conversation* c = state.store.conversation(id);
    if (!c) throw HttpError{404, QStringLiteral("Không tìm thấy cuộc trò chuyện")};
    if (!c->member(userId))
        throw HttpError{403, QStringLiteral("Bạn không phải thành viên của cuộc trò chuyện này")};
    return *c;
}

namespace {

constexpr int kDefaultPageSize = 50;
constexpr int kMaxPageSize = 200;
constexpr qint64 kMaxPictureBytes = 10LL * 1024 * 1024;

Conversation& adminGroup(ServerState& state, const HttpRequest& request, const QString& userId) {
    Conversation& c = memberConversation(state, request.param("id"), userId);
    if (c.type != kGroup) throw HttpError{400, QStringLiteral("Chỉ nhóm mới có ảnh nhóm")};
    if (!c.member(userId)->isAdmin)
        throw HttpError{403, QStringLiteral("Chỉ quản trị viên mới đổi được ảnh nhóm")};
    return c;
}

}  // namespace

void registerConversationRoutes(ServerState& state) {
    Router& r = state.router;
    Store& store = state.store;

    // Newest activity first; conversations without messages are listed too.
    r.get("api/conversations", Access::User, [&](const HttpRequest&, const QString& userId) {
        QList<const Conversation*> list;
        for (const QString& id : store.conversationIdsOf(userId)) {
            const Conversation* c = store.conversation(id);
            if (!c->member(userId)->hidden) list << c;
        }
        auto activity = [&](const Conversation* c) {
            const Message* last = store.lastMessage(c->id);
            return last ? last->sentAt : c->createdAt;
        };
        std::sort(list.begin(), list.end(), [&](const Conversation* a, const Conversation* b) {
            return activity(a) > activity(b);
        });
        QJsonArray out;
        for (const Conversation* c : list)
            out.append(conversationJson(store, *c, userId, state.baseUrl));
        return jsonResponse(out);
    });

    r.get("api/conversations/{id}/messages", Access::User,
          [&](const HttpRequest& request, const QString& userId) {
              const Conversation& c = memberConversation(state, request.param("id"), userId);
              const int pageSize =
                  intQuery(request, "pageSize", 1, kMaxPageSize).value_or(kDefaultPageSize);
              const auto before = timeQuery(request, "before");
              return jsonResponse(
                  messagesJson(store, store.page(c.id, before, pageSize), userId, state.baseUrl));
          });

    r.get("api/conversations/{id}/pinned-messages", Access::User,
          [&](const HttpRequest& request, const QString& userId) {
              const Conversation& c = memberConversation(state, request.param("id"), userId);
              return jsonResponse(messagesJson(store, store.pinned(c.id), userId, state.baseUrl));
          });

    r.get("api/conversations/{id}/receipts", Access::User,
          [&](const HttpRequest& request, const QString& userId) {
              const Conversation& c = memberConversation(state, request.param("id"), userId);
              QJsonArray out;
              for (const Member& m : c.members)
                  out.append(QJsonObject{{"userId", m.userId},
                                         {"lastDeliveredAt", isoTimeOrNull(m.lastDeliveredAt)},
                                         {"lastReadAt", isoTimeOrNull(m.lastReadAt)}});
              return jsonResponse(out);
          });

    // Hidden until the next message arrives.
    r.post("api/conversations/{id}/hide", Access::User,
           [&](const HttpRequest& request, const QString& userId) {
               memberConversation(state, request.param("id"), userId).member(userId)->hidden = true;
               return HttpResponse::noContent();
           });

    r.post(
        "api/conversations/{id}/mute", Access::User,
        [&](const HttpRequest& request, const QString& userId) {
            Conversation& c = memberConversation(state, request.param("id"), userId);
            const QJsonObject body = bodyObject(request);
            if (!body.contains("muteEndsAt"))
                throw HttpError{400, QStringLiteral("Field 'muteEndsAt' is required")};
            const QJsonValue value = body.value("muteEndsAt");
            QDateTime end;
            if (!value.isNull()) {
                const auto parsed = value.isString() ? parseTime(value.toString()) : std::nullopt;
                if (!parsed)
                    throw HttpError{
                        400, QStringLiteral("Field 'muteEndsAt' must be an ISO-8601 time or null")};
                end = *parsed;
            }
            c.member(userId)->muteEndsAt = end;
            return HttpResponse::noContent();
        });

    r.post("api/conversations/{id}/pin", Access::User,
           [&](const HttpRequest& request, const QString& userId) {
               Conversation& c = memberConversation(state, request.param("id"), userId);
               c.member(userId)->isPinned = boolField(bodyObject(request), "isPinned");
               return HttpResponse::noContent();
           });

    r.post("api/conversations/{id}/avatar", Access::User,
           [&](const HttpRequest& request, const QString& userId) {
               Conversation& c = adminGroup(state, request, userId);
               const FormPart picture =
                   pictureUpload(request, QStringLiteral("avatar"), kMaxPictureBytes);
               c.avatarFileId =
                   saveUpload(state, StoredFile{{},
                                                picture.fileName,
                                                QString::fromLatin1(picture.contentType),
                                                picture.data,
                                                {},
                                                {},
                                                0})
                       .id;
               c.avatarVersion += 1;
               announceConversation(state, c, QStringLiteral("AddedToConversation"));
               postSystemMessage(state, c, userId, QStringLiteral("đã đổi ảnh nhóm"));
               return HttpResponse::noContent();
           });

    r.post("api/conversations/{id}/avatar/remove", Access::User,
           [&](const HttpRequest& request, const QString& userId) {
               Conversation& c = adminGroup(state, request, userId);
               if (c.avatarFileId.isEmpty()) return HttpResponse::noContent();
               c.avatarFileId.clear();
               c.avatarVersion += 1;
               announceConversation(state, c, QStringLiteral("AddedToConversation"));
               postSystemMessage(state, c, userId, QStringLiteral("đã xoá ảnh nhóm"));
               return HttpResponse::noContent();
           });

    // Group pictures are public like user pictures: an image view cannot send a bearer token.
    r.get("api/conversations/{id}/avatar", Access::Public,
          [&](const HttpRequest& request, const QString&) {
              const Conversation* c = store.conversation(request.param("id"));
              if (!c || c->avatarFileId.isEmpty())
                  throw HttpError{404, QStringLiteral("Không có ảnh nhóm")};
              return servePicture(state, c->avatarFileId);
          });
}

}  // namespace devserver
