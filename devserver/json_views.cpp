#include "json_views.h"

#include <QJsonDocument>

namespace devserver {

QString isoTime(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QJsonValue isoTimeOrNull(const QDateTime& time) {
    return time.isValid() ? QJsonValue(isoTime(time)) : QJsonValue(QJsonValue::Null);
}

QString absoluteUrl(const QString& base, const QString& url) {
    if (url.isEmpty() || url.contains(QLatin1String("://"))) return url;
    return base + url;
}

QString userAvatarUrl(const User& user, const QString& base) {
    if (!user.hasAvatar) return {};
    return base + QStringLiteral("api/users/%1/avatar?v=%2").arg(user.id).arg(user.avatarVersion);
}

QString conversationAvatarUrl(const Store& store, const Conversation& c, const QString& viewerId,
                              const QString& base) {
    if (c.type == kDirect) {
        for (const Member& m : c.members)
            if (m.userId != viewerId)
                if (const User* u = store.user(m.userId)) return userAvatarUrl(*u, base);
        return {};
    }
    if (c.avatarFileId.isEmpty()) return {};
    return base + QStringLiteral("api/conversations/%1/avatar?v=%2").arg(c.id).arg(c.avatarVersion);
}

QJsonObject attachmentJson(const Attachment& a, const QString& base) {
    return QJsonObject{
        {"id", a.id},
        {"fileName", a.fileName},
        {"contentType", a.contentType},
        {"url", absoluteUrl(base, a.url)},
        {"sizeBytes", a.sizeBytes},
        {"durationMs", a.durationMs ? QJsonValue(*a.durationMs) : QJsonValue(QJsonValue::Null)},
        {"waveform", a.waveform},
    };
}

QJsonObject pollJson(const Poll& poll) {
    QJsonArray options;
    for (const PollOption& o : poll.options)
        options.append(QJsonObject{
            {"id", o.id}, {"text", o.text}, {"voterIds", QJsonArray::fromStringList(o.voterIds)}});
    return QJsonObject{{"question", poll.question},
                       {"allowMultiple", poll.allowMultiple},
                       {"isClosed", poll.isClosed},
                       {"options", options}};
}

namespace {

QString nameOf(const Store& store, const QString& userId) {
    const User* u = store.user(userId);
    return u ? u->displayName : QString();
}

}  // namespace

QJsonObject messageJson(const Store& store, const Message& m, const QString& viewerId,
                        const QString& base) {
    const User* sender = store.user(m.senderId);
    QJsonObject o{
        {"id", m.id},
        {"conversationId", m.conversationId},
        {"senderId", m.senderId},
        {"senderName", sender ? sender->displayName : QString()},
        {"senderAvatarUrl", sender ? userAvatarUrl(*sender, base) : QString()},
        {"type", m.type},
        {"sentAt", isoTime(m.sentAt)},
        {"isEdited", m.isEdited},
        {"isDeleted", m.isDeleted},
        {"clientId", m.clientId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(m.clientId)},
    };
    if (m.isDeleted) {
        // A deleted message keeps its place in history and nothing of its content.
        o.insert("content", QString());
        o.insert("attachment", QJsonValue::Null);
        o.insert("attachments", QJsonArray());
        o.insert("reactions", QJsonArray());
        o.insert("replyToMessageId", QJsonValue::Null);
        o.insert("replyToSenderName", QString());
        o.insert("replyToContent", QString());
        o.insert("payload", QJsonValue::Null);
        o.insert("poll", QJsonValue::Null);
        return o;
    }
    o.insert("content", m.content);
    QJsonArray attachments;
    for (const Attachment& a : m.attachments) attachments.append(attachmentJson(a, base));
    o.insert("attachment",
             attachments.isEmpty() ? QJsonValue(QJsonValue::Null) : attachments.first());
    o.insert("attachments", attachments);

    QList<QPair<QString, QPair<int, bool>>> summary;  // emoji → (count, viewer reacted)
    for (const Reaction& r : m.reactions) {
        auto it = std::find_if(summary.begin(), summary.end(),
                               [&](const auto& s) { return s.first == r.emoji; });
        if (it == summary.end()) {
            summary.append({r.emoji, {0, false}});
            it = summary.end() - 1;
        }
        it->second.first += 1;
        if (r.userId == viewerId) it->second.second = true;
    }
    QJsonArray reactions;
    for (const auto& s : summary)
        reactions.append(QJsonObject{
            {"emoji", s.first}, {"count", s.second.first}, {"hasReacted", s.second.second}});
    o.insert("reactions", reactions);

    if (m.replyToMessageId.isEmpty()) {
        o.insert("replyToMessageId", QJsonValue::Null);
        o.insert("replyToSenderName", QString());
        o.insert("replyToContent", QString());
    } else {
        o.insert("replyToMessageId", m.replyToMessageId);
        const Message* quoted = store.message(m.replyToMessageId);
        o.insert("replyToSenderName", quoted ? nameOf(store, quoted->senderId) : QString());
        o.insert("replyToContent", !quoted             ? QString()
                                   : quoted->isDeleted ? QStringLiteral("Tin nhắn đã bị xoá")
                                                       : quoted->content);
    }
    o.insert("payload", m.payload ? QJsonValue(*m.payload) : QJsonValue(QJsonValue::Null));
    o.insert("poll", m.poll ? QJsonValue(pollJson(*m.poll)) : QJsonValue(QJsonValue::Null));
    return o;
}

QJsonArray messagesJson(const Store& store, const QList<const Message*>& list,
                        const QString& viewerId, const QString& base) {
    QJsonArray out;
    for (const Message* m : list) out.append(messageJson(store, *m, viewerId, base));
    return out;
}

QJsonObject memberJson(const Store& store, const Member& m, const QString& base) {
    const User* u = store.user(m.userId);
    return QJsonObject{{"userId", m.userId},
                       {"displayName", u ? u->displayName : QString()},
                       {"avatarUrl", u ? userAvatarUrl(*u, base) : QString()},
                       {"isAdmin", m.isAdmin},
                       {"isFounder", m.isFounder}};
}

QJsonObject conversationJson(const Store& store, const Conversation& c, const QString& viewerId,
                             const QString& base) {
    QString name = c.name;
    if (c.type == kDirect)
        for (const Member& m : c.members)
            if (m.userId != viewerId) name = nameOf(store, m.userId);
    QJsonArray participants;
    for (const Member& m : c.members) participants.append(memberJson(store, m, base));
    const Message* last = store.lastMessage(c.id);
    const Member* me = c.member(viewerId);
    return QJsonObject{
        {"id", c.id},
        {"name", name},
        {"avatarUrl", conversationAvatarUrl(store, c, viewerId, base)},
        {"type", c.type},
        {"participants", participants},
        {"lastMessage", last ? QJsonValue(messageJson(store, *last, viewerId, base))
                             : QJsonValue(QJsonValue::Null)},
        {"unreadCount", store.unreadCount(c, viewerId)},
        {"isLocked", c.isLocked},
        {"muteEndsAt", me ? isoTimeOrNull(me->muteEndsAt) : QJsonValue(QJsonValue::Null)},
        {"isPinned", me && me->isPinned},
    };
}

QJsonObject contactJson(const User& u, const QString& base) {
    return QJsonObject{{"userId", u.id},
                       {"displayName", u.displayName},
                       {"email", u.email},
                       {"avatarUrl", userAvatarUrl(u, base)}};
}

Attachment attachmentFromJson(const QJsonObject& o) {
    Attachment a;
    if (!o.value("id").isString() || !o.value("url").isString()) return a;
    a.fileName = o.value("fileName").toString();
    a.contentType = o.value("contentType").toString();
    a.url = o.value("url").toString();
    a.sizeBytes = o.value("sizeBytes").toVariant().toLongLong();
    if (o.value("durationMs").isDouble())
        a.durationMs = o.value("durationMs").toVariant().toLongLong();
    a.waveform = o.value("waveform").toString();
    if (a.url.isEmpty()) return a;
    a.id = o.value("id").toString();
    return a;
}

}  // namespace devserver
