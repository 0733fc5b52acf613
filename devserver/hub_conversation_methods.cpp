// Hub methods about conversations as a whole: opening, creating, reading and typing.
#include "chat_actions.h"
#include "hub_helpers.h"
#include "json_views.h"

namespace devserver {

namespace {

std::optional<QJsonValue> openDirect(HubCall& call) {
    const QString otherId = call.text(0);
    Store& store = call.state.store;
    if (otherId == call.userId)
        HubCall::refuse(QStringLiteral("Không thể trò chuyện với chính mình"));
    if (!store.user(otherId)) HubCall::refuse(QStringLiteral("Người dùng không tồn tại"));
    Conversation* c = store.directBetween(call.userId, otherId);
    if (!c) {
        Conversation created;
        created.type = kDirect;
        created.members = {Member{call.userId}, Member{otherId}};
        c = &store.addConversation(std::move(created));
        announceConversation(call.state, *c, QStringLiteral("ConversationCreated"));
    }
    if (Member* me = c->member(call.userId)) me->hidden = false;
    return conversationJson(store, *c, call.userId, call.state.baseUrl);
}

std::optional<QJsonValue> createGroup(HubCall& call) {
    const QJsonObject request = call.object(0);
    const QString name = requestText(request, "groupName").trimmed();
    const QJsonValue memberIds = request.value("memberIds");
    if (!memberIds.isArray())
        throw HubBindingFailure{QStringLiteral("'memberIds' must be an array")};
    Store& store = call.state.store;
    if (name.isEmpty()) HubCall::refuse(QStringLiteral("Tên nhóm trống"));
    if (name.size() > 200) HubCall::refuse(QStringLiteral("Tên nhóm quá dài"));
    Conversation group;
    group.type = kGroup;
    group.name = name;
    group.members.append(Member{call.userId, true, true});
    for (const QJsonValue& v : memberIds.toArray()) {
        if (!v.isString()) throw HubBindingFailure{QStringLiteral("member ids must be strings")};
        if (!store.user(v.toString())) HubCall::refuse(QStringLiteral("Người dùng không tồn tại"));
        if (!group.member(v.toString())) group.members.append(Member{v.toString()});
    }
    if (group.members.size() < 2)
        HubCall::refuse(QStringLiteral("Nhóm cần ít nhất hai thành viên"));
    Conversation& c = store.addConversation(std::move(group));
    // The creation note gives the group a last message, so lists show it at once.
    Message note;
    note.conversationId = c.id;
    note.senderId = call.userId;
    note.type = kSystem;
    note.content = QStringLiteral("đã tạo nhóm");
    store.appendMessage(std::move(note));
    announceConversation(call.state, c, QStringLiteral("ConversationCreated"));
    return conversationJson(store, c, call.userId, call.state.baseUrl);
}

std::optional<QJsonValue> markRead(HubCall& call) {
    Conversation& c = conversationOf(call, call.text(0));
    Member* me = c.member(call.userId);
    const QDateTime now = call.state.clock.now();
    me->lastReadAt = now;
    me->lastDeliveredAt = now;
    call.hub.send(c.memberIds(), QStringLiteral("MessagesRead"), {c.id, call.userId, isoTime(now)});
    return std::nullopt;
}

std::optional<QJsonValue> typing(HubCall& call, const QString& event) {
    Conversation& c = conversationOf(call, call.text(0));
    QStringList others = c.memberIds();
    others.removeAll(call.userId);
    call.hub.send(others, event, {c.id, callerUser(call).displayName});
    return std::nullopt;
}

}  // namespace

void registerConversationMethods(Hub& hub, ServerState&) {
    hub.addMethod("OpenDirectConversation", 1, openDirect);
    hub.addMethod("CreateGroup", 1, createGroup);
    hub.addMethod("MarkConversationRead", 1, markRead);
    hub.addMethod("StartTyping", 1,
                  [](HubCall& call) { return typing(call, QStringLiteral("UserTyping")); });
    hub.addMethod("StopTyping", 1,
                  [](HubCall& call) { return typing(call, QStringLiteral("UserStoppedTyping")); });
}

}  // namespace devserver
