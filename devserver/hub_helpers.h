#pragma once

#include <QJsonObject>

#include "hub.h"
#include "server_state.h"

namespace devserver {

// Lookups that every hub method starts with; each refuses the call when it fails.
inline Conversation& conversationOf(HubCall& call, const QString& conversationId) {
    Conversation* c = call.state.store.conversation(conversationId);
    if (!c) HubCall::refuse(QStringLiteral("Không tìm thấy cuộc trò chuyện"));
    if (!c->member(call.userId))
        HubCall::refuse(QStringLiteral("Bạn không phải thành viên của cuộc trò chuyện này"));
    return *c;
}

inline Conversation& groupOf(HubCall& call, const QString& conversationId) {
    Conversation& c = conversationOf(call, conversationId);
    if (c.type != kGroup) HubCall::refuse(QStringLiteral("Đây không phải là nhóm"));
    return c;
}

inline Conversation& writableConversation(HubCall& call, const QString& conversationId) {
    Conversation& c = conversationOf(call, conversationId);
    if (c.isLocked) HubCall::refuse(QStringLiteral("Nhóm đã bị đóng, không thể gửi tin nhắn"));
    if (call.state.refusingConversations.contains(c.id))
        HubCall::refuse(QStringLiteral("Hội thoại đang tạm ngừng nhận tin nhắn"));
    return c;
}

inline Message& messageIn(HubCall& call, const QString& messageId, const Conversation& c) {
    Message* m = call.state.store.message(messageId);
    if (!m || m->conversationId != c.id) HubCall::refuse(QStringLiteral("Không tìm thấy tin nhắn"));
    return *m;
}

inline const User& callerUser(HubCall& call) {
    const User* u = call.state.store.user(call.userId);
    if (!u) HubCall::refuse(QStringLiteral("Người dùng không tồn tại"));
    return *u;
}

// Reads a text member of a request object; a present value of another type cannot bind.
inline QString requestText(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return {};
    if (!v.isString()) throw HubBindingFailure{QStringLiteral("'%1' must be a string").arg(key)};
    return v.toString();
}

}  // namespace devserver
