// Group administration over the hub, with the permission rules: administrators manage names
// and plain members, the founder alone closes, reopens, deletes and hands over the group.
#include "chat_actions.h"
#include "hub_helpers.h"
#include "json_views.h"

namespace devserver {

namespace {

Conversation& adminGroup(HubCall& call, const QString& conversationId) {
    Conversation& c = groupOf(call, conversationId);
    if (!c.member(call.userId)->isAdmin)
        HubCall::refuse(QStringLiteral("Chỉ quản trị viên mới làm được việc này"));
    return c;
}

Conversation& founderGroup(HubCall& call, const QString& conversationId) {
    Conversation& c = groupOf(call, conversationId);
    if (!c.member(call.userId)->isFounder)
        HubCall::refuse(QStringLiteral("Chỉ trưởng nhóm mới làm được việc này"));
    return c;
}

Member& targetMember(Conversation& c, const QString& userId) {
    Member* m = c.member(userId);
    if (!m) HubCall::refuse(QStringLiteral("Người này không phải thành viên của nhóm"));
    return *m;
}

QString nameOf(HubCall& call, const QString& userId) {
    const User* u = call.state.store.user(userId);
    return u ? u->displayName : userId;
}

std::optional<QJsonValue> addMember(HubCall& call) {
    Conversation& c = adminGroup(call, call.text(0));
    const QString userId = call.text(1);
    if (!call.state.store.user(userId)) HubCall::refuse(QStringLiteral("Người dùng không tồn tại"));
    if (c.member(userId)) HubCall::refuse(QStringLiteral("Người này đã là thành viên của nhóm"));
    QStringList existing = c.memberIds();
    c.members.append(Member{userId});
    announceConversation(call.state, c, QStringLiteral("AddedToConversation"), {userId});
    announceConversation(call.state, c, QStringLiteral("AddedToConversation"), existing);
    postSystemMessage(call.state, c, call.userId,
                      QStringLiteral("đã thêm %1 vào nhóm").arg(nameOf(call, userId)));
    return std::nullopt;
}

std::optional<QJsonValue> removeMember(HubCall& call) {
    Conversation& c = adminGroup(call, call.text(0));
    const QString userId = call.text(1);
    Member& target = targetMember(c, userId);
    if (userId == call.userId) HubCall::refuse(QStringLiteral("Hãy dùng chức năng rời nhóm"));
    if (target.isAdmin)
        HubCall::refuse(QStringLiteral("Hãy gỡ quyền quản trị trước khi xoá khỏi nhóm"));
    c.members.removeIf([&](const Member& m) { return m.userId == userId; });
    call.hub.send({userId}, QStringLiteral("RemovedFromConversation"), {c.id});
    announceConversation(call.state, c, QStringLiteral("AddedToConversation"));
    postSystemMessage(call.state, c, call.userId,
                      QStringLiteral("đã xoá %1 khỏi nhóm").arg(nameOf(call, userId)));
    return std::nullopt;
}

std::optional<QJsonValue> setAdmin(HubCall& call, bool admin) {
    Conversation& c = adminGroup(call, call.text(0));
    Member& target = targetMember(c, call.text(1));
    if (!admin && target.isFounder)
        HubCall::refuse(QStringLiteral("Không thể gỡ quyền quản trị của trưởng nhóm"));
    if (target.isAdmin == admin) return std::nullopt;
    target.isAdmin = admin;
    announceConversation(call.state, c, QStringLiteral("AddedToConversation"));
    return std::nullopt;
}

std::optional<QJsonValue> transferFounder(HubCall& call) {
    Conversation& c = founderGroup(call, call.text(0));
    const QString userId = call.text(1);
    Member& target = targetMember(c, userId);
    if (userId == call.userId) return std::nullopt;
    target.isFounder = true;
    target.isAdmin = true;
    c.member(call.userId)->isFounder = false;
    announceConversation(call.state, c, QStringLiteral("AddedToConversation"));
    postSystemMessage(
        call.state, c, call.userId,
        QStringLiteral("đã chuyển quyền trưởng nhóm cho %1").arg(nameOf(call, userId)));
    return std::nullopt;
}

std::optional<QJsonValue> rename(HubCall& call) {
    Conversation& c = adminGroup(call, call.text(0));
    const QString name = call.text(1).trimmed();
    if (name.isEmpty()) HubCall::refuse(QStringLiteral("Tên nhóm trống"));
    if (name.size() > 200) HubCall::refuse(QStringLiteral("Tên nhóm quá dài"));
    if (name == c.name) return std::nullopt;
    c.name = name;
    announceConversation(call.state, c, QStringLiteral("AddedToConversation"));
    postSystemMessage(call.state, c, call.userId,
                      QStringLiteral("đã đổi tên nhóm thành \"%1\"").arg(name));
    return std::nullopt;
}

std::optional<QJsonValue> leave(HubCall& call) {
    Conversation& c = groupOf(call, call.text(0));
    const Member* me = c.member(call.userId);
    if (me->isFounder && c.members.size() > 1)
        HubCall::refuse(QStringLiteral("Trưởng nhóm cần chuyển quyền trước khi rời nhóm"));
    c.members.removeIf([&](const Member& m) { return m.userId == call.userId; });
    call.hub.send({call.userId}, QStringLiteral("RemovedFromConversation"), {c.id});
    if (c.members.isEmpty()) {
        call.state.store.removeConversation(c.id);
        return std::nullopt;
    }
    announceConversation(call.state, c, QStringLiteral("AddedToConversation"));
    postSystemMessage(call.state, c, call.userId, QStringLiteral("đã rời nhóm"));
    return std::nullopt;
}

std::optional<QJsonValue> remove(HubCall& call) {
    Conversation& c = founderGroup(call, call.text(0));
    const QString id = c.id;
    call.hub.send(c.memberIds(), QStringLiteral("RemovedFromConversation"), {id});
    call.state.store.removeConversation(id);
    return std::nullopt;
}

std::optional<QJsonValue> setLocked(HubCall& call, bool locked) {
    Conversation& c = founderGroup(call, call.text(0));
    if (c.isLocked == locked) return std::nullopt;
    c.isLocked = locked;
    call.hub.send(c.memberIds(), QStringLiteral("ConversationLockChanged"), {c.id, locked});
    postSystemMessage(call.state, c, call.userId,
                      locked ? QStringLiteral("đã đóng nhóm") : QStringLiteral("đã mở lại nhóm"));
    return std::nullopt;
}

}  // namespace

void registerGroupMethods(Hub& hub, ServerState&) {
    hub.addMethod("AddMemberToGroup", 2, addMember);
    hub.addMethod("RemoveMemberFromGroup", 2, removeMember);
    hub.addMethod("SetGroupAdmin", 2, [](HubCall& call) { return setAdmin(call, true); });
    hub.addMethod("RemoveGroupAdmin", 2, [](HubCall& call) { return setAdmin(call, false); });
    hub.addMethod("TransferGroupFounder", 2, transferFounder);
    hub.addMethod("RenameGroup", 2, rename);
    hub.addMethod("LeaveGroup", 1, leave);
    hub.addMethod("DeleteGroup", 1, remove);
    hub.addMethod("CloseGroup", 1, [](HubCall& call) { return setLocked(call, true); });
    hub.addMethod("ReopenGroup", 1, [](HubCall& call) { return setLocked(call, false); });
}

}  // namespace devserver
