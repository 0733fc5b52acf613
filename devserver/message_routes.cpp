// Details of one message: edit history, pin, readers and reactions.
#include "json_views.h"
#include "server_state.h"

namespace devserver {

Conversation& memberConversation(ServerState& state, const QString& id, const QString& userId);

namespace {

const Message& visibleMessage(ServerState& state, const QString& id, const QString& userId) {
    const Message* m = state.store.message(id);
    if (!m) throw HttpError{404, QStringLiteral("Không tìm thấy tin nhắn")};
    memberConversation(state, m->conversationId, userId);
    return *m;
}

}  // namespace

void registerMessageRoutes(ServerState& state) {
    Router& r = state.router;
    Store& store = state.store;

    r.get(
        "api/messages/{id}/details", Access::User,
        [&](const HttpRequest& request, const QString& userId) {
            const Message& m = visibleMessage(state, request.param("id"), userId);
            const Conversation* c = store.conversation(m.conversationId);
            QJsonArray edits;
            for (const Edit& e : m.edits)
                edits.append(
                    QJsonObject{{"content", e.content}, {"editedAt", isoTime(e.editedAt)}});
            QJsonArray readBy;
            for (const Member& member : c->members)
                if (member.userId != m.senderId && member.lastReadAt.isValid() &&
                    member.lastReadAt >= m.sentAt)
                    readBy.append(memberJson(store, member, state.baseUrl));
            const User* pinner = store.user(m.pinnedBy);
            return jsonResponse(QJsonObject{
                {"editedAt", isoTimeOrNull(m.editedAt)},
                {"edits", edits},
                {"pinnedAt", isoTimeOrNull(m.pinnedAt)},
                {"pinnedByName", m.pinnedAt.isValid() && pinner ? pinner->displayName : QString()},
                {"readBy", readBy},
            });
        });

    r.get("api/messages/{id}/reactions", Access::User,
          [&](const HttpRequest& request, const QString& userId) {
              const Message& m = visibleMessage(state, request.param("id"), userId);
              QJsonArray out;
              if (!m.isDeleted)
                  for (const Reaction& reaction : m.reactions) {
                      const User* u = store.user(reaction.userId);
                      out.append(QJsonObject{
                          {"displayName", u ? u->displayName : QString()},
                          {"avatarUrl", u ? userAvatarUrl(*u, state.baseUrl) : QString()},
                          {"emoji", reaction.emoji}});
                  }
              return jsonResponse(out);
          });
}

}  // namespace devserver
