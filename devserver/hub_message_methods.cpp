// Hub methods about messages: sending, editing, deleting, pinning, reactions, files and polls.
#include <QJsonDocument>

#include "chat_actions.h"
#include "hub_helpers.h"
#include "json_views.h"

namespace devserver {

namespace {

constexpr int kMaxContentLength = 10000;

std::optional<QJsonObject> payloadObject(const QString& payload) {
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8());
    if (!doc.isObject()) return std::nullopt;
    return doc.object();
}

QString compact(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<QJsonValue> sendMessage(HubCall& call) {
    const QJsonObject request = call.object(0);
    const QString conversationId = requestText(request, "conversationId");
    const QString content = requestText(request, "content");
    const QJsonValue typeValue = request.value("type");
    if (!typeValue.isUndefined() && !typeValue.isDouble())
        throw HubBindingFailure{QStringLiteral("'type' must be a number")};
    const int type = typeValue.toInt(kText);
    const QString replyTo = requestText(request, "replyToMessageId");
    const QJsonValue payloadValue = request.value("payload");
    if (!payloadValue.isUndefined() && !payloadValue.isNull() && !payloadValue.isString())
        throw HubBindingFailure{QStringLiteral("'payload' must be a string")};
    const QString clientId = requestText(request, "clientId");

    Conversation& c = conversationOf(call, conversationId);
    Store& store = call.state.store;
    if (!clientId.isEmpty()) {
        if (const Message* existing = store.byClientId(call.userId, clientId)) {
            // A resend of a message already stored: echo it to the sender again, store nothing.
            if (call.caller)
                call.caller->sendEvent(
                    QStringLiteral("ReceiveMessage"),
                    {messageJson(store, *existing, call.userId, call.state.baseUrl)});
            return std::nullopt;
        }
    }
    writableConversation(call, conversationId);

    Message m;
    m.conversationId = c.id;
    m.senderId = call.userId;
    m.type = type;
    m.content = content;
    m.clientId = clientId;
    switch (type) {
        case kText:
            if (content.trimmed().isEmpty())
                HubCall::refuse(QStringLiteral("Nội dung tin nhắn trống"));
            break;
        case kContact: {
            const auto p = payloadObject(payloadValue.toString());
            const User* card = p ? store.user(p->value("userId").toString()) : nullptr;
            if (!card) HubCall::refuse(QStringLiteral("Danh thiếp không hợp lệ"));
            m.payload = compact(QJsonObject{{"userId", card->id},
                                            {"displayName", card->displayName},
                                            {"avatarUrl", userAvatarUrl(*card, call.state.baseUrl)},
                                            {"department", card->department}});
            if (m.content.isEmpty()) m.content = QStringLiteral("Danh thiếp: ") + card->displayName;
            break;
        }
        case kLocation: {
            const auto p = payloadObject(payloadValue.toString());
            if (!p || !p->value("latitude").isDouble() || !p->value("longitude").isDouble() ||
                qAbs(p->value("latitude").toDouble()) > 90 ||
                qAbs(p->value("longitude").toDouble()) > 180)
                HubCall::refuse(QStringLiteral("Vị trí không hợp lệ"));
            m.payload = payloadValue.toString();
            break;
        }
        default:
            HubCall::refuse(
                QStringLiteral("Loại tin nhắn %1 không gửi được bằng SendMessage").arg(type));
    }
    if (m.content.size() > kMaxContentLength) HubCall::refuse(QStringLiteral("Tin nhắn quá dài"));
    if (!replyTo.isEmpty()) {
        const Message* quoted = store.message(replyTo);
        if (!quoted || quoted->conversationId != c.id)
            HubCall::refuse(QStringLiteral("Tin nhắn được trả lời không tồn tại"));
        m.replyToMessageId = replyTo;
    }
    postMessage(call.state, std::move(m));
    return std::nullopt;
}

std::optional<QJsonValue> editMessage(HubCall& call) {
    const QJsonObject request = call.object(0);
    Conversation& c = writableConversation(call, requestText(request, "conversationId"));
    Message& m = messageIn(call, requestText(request, "messageId"), c);
    const QString newContent = requestText(request, "newContent");
    if (m.senderId != call.userId)
        HubCall::refuse(QStringLiteral("Chỉ người gửi mới sửa được tin nhắn"));
    if (m.isDeleted || m.type != kText)
        HubCall::refuse(QStringLiteral("Tin nhắn này không sửa được"));
    if (newContent.trimmed().isEmpty()) HubCall::refuse(QStringLiteral("Nội dung tin nhắn trống"));
    if (newContent.size() > kMaxContentLength) HubCall::refuse(QStringLiteral("Tin nhắn quá dài"));
    if (newContent == m.content) return std::nullopt;
    m.edits.append(Edit{m.content, m.editedAt.isValid() ? m.editedAt : m.sentAt});
    m.content = newContent;
    m.isEdited = true;
    m.editedAt = call.state.clock.now();
    announceEdited(call.state, m);
    return std::nullopt;
}

// Checks that the caller may delete the message now; false when it is already gone.
bool checkDeletable(HubCall& call, const Message& m) {
    if (m.isDeleted) return false;
    if (m.senderId != call.userId)
        HubCall::refuse(QStringLiteral("Chỉ người gửi mới xoá được tin nhắn"));
    if (m.type == kSystem) HubCall::refuse(QStringLiteral("Không xoá được tin nhắn hệ thống"));
    const int limit = call.state.store.deleteTimeLimitMinutes;
    if (limit > 0 && m.sentAt.msecsTo(call.state.clock.now()) >= qint64(limit) * 60000)
        HubCall::refuse(QStringLiteral("Đã quá thời gian cho phép xoá tin nhắn"));
    return true;
}

void deleteNow(HubCall& call, Message& m, bool* pinChanged) {
    m.isDeleted = true;
    if (m.pinnedAt.isValid()) {
        m.pinnedAt = {};
        *pinChanged = true;
    }
    const Conversation* c = call.state.store.conversation(m.conversationId);
    call.hub.send(c->memberIds(), QStringLiteral("MessageDeleted"), {m.id, m.conversationId});
}

std::optional<QJsonValue> deleteMessage(HubCall& call) {
    const QString messageId = call.text(0);
    Conversation& c = conversationOf(call, call.text(1));
    Message& m = messageIn(call, messageId, c);
    bool pinChanged = false;
    if (checkDeletable(call, m)) deleteNow(call, m, &pinChanged);
    if (pinChanged) announcePinned(call.state, c.id);
    return std::nullopt;
}

std::optional<QJsonValue> deleteMessages(HubCall& call) {
    Conversation& c = conversationOf(call, call.text(0));
    const QJsonArray ids = call.array(1);
    if (ids.isEmpty()) HubCall::refuse(QStringLiteral("Chưa chọn tin nhắn nào"));
    if (ids.size() > qMax(1, call.state.store.selectionLimit))
        HubCall::refuse(QStringLiteral("Chọn quá nhiều tin nhắn"));
    QList<Message*> targets;
    for (const QJsonValue& id : ids) {
        if (!id.isString()) throw HubBindingFailure{QStringLiteral("message ids must be strings")};
        Message& m = messageIn(call, id.toString(), c);
        if (checkDeletable(call, m) && !targets.contains(&m)) targets << &m;
    }
    bool pinChanged = false;
    for (Message* m : targets) deleteNow(call, *m, &pinChanged);
    if (pinChanged) announcePinned(call.state, c.id);
    return std::nullopt;
}

std::optional<QJsonValue> setPinned(HubCall& call, bool pinned) {
    const QString messageId = call.text(0);
    Conversation& c = conversationOf(call, call.text(1));
    Message& m = messageIn(call, messageId, c);
    if (m.isDeleted || m.type == kSystem)
        HubCall::refuse(QStringLiteral("Không ghim được tin nhắn này"));
    if (m.pinnedAt.isValid() == pinned) return std::nullopt;
    m.pinnedAt = pinned ? call.state.clock.now() : QDateTime();
    m.pinnedBy = pinned ? call.userId : QString();
    announcePinned(call.state, c.id);
    return std::nullopt;
}

std::optional<QJsonValue> toggleReaction(HubCall& call) {
    const QJsonObject request = call.object(0);
    Conversation& c = conversationOf(call, requestText(request, "conversationId"));
    Message& m = messageIn(call, requestText(request, "messageId"), c);
    const QString emoji = requestText(request, "emoji").trimmed();
    if (emoji.isEmpty() || emoji.size() > 16)
        HubCall::refuse(QStringLiteral("Biểu tượng cảm xúc không hợp lệ"));
    if (m.isDeleted || m.type == kSystem)
        HubCall::refuse(QStringLiteral("Không thả cảm xúc cho tin nhắn này"));
    QString previous;
    bool removal = false;
    auto mine = std::find_if(m.reactions.begin(), m.reactions.end(),
                             [&](const Reaction& r) { return r.userId == call.userId; });
    if (mine != m.reactions.end()) {
        previous = mine->emoji;
        if (previous == emoji) {
            m.reactions.erase(mine);
            removal = true;
        } else {
            // A switched reaction counts as new: its emoji goes after the others.
            m.reactions.erase(mine);
            m.reactions.append(Reaction{call.userId, emoji});
        }
    } else {
        m.reactions.append(Reaction{call.userId, emoji});
    }
    call.hub.send(c.memberIds(), QStringLiteral("ReactionUpdated"),
                  {QJsonObject{{"messageId", m.id},
                               {"conversationId", c.id},
                               {"userId", call.userId},
                               {"emoji", removal ? QString() : emoji},
                               {"previousEmoji", previous},
                               {"isRemove", removal}}});
    return std::nullopt;
}

Attachment readAttachment(const QJsonValue& value) {
    if (!value.isObject()) throw HubBindingFailure{QStringLiteral("attachment must be an object")};
    Attachment a = attachmentFromJson(value.toObject());
    if (a.id.isEmpty()) HubCall::refuse(QStringLiteral("Tệp đính kèm không hợp lệ"));
    return a;
}

void postFiles(HubCall& call, const QString& conversationId, const QList<Attachment>& files,
               const QString& caption) {
    Conversation& c = writableConversation(call, conversationId);
    if (files.isEmpty()) HubCall::refuse(QStringLiteral("Chưa có tệp nào"));
    bool allImages = true;
    for (const Attachment& a : files)
        allImages = allImages && a.contentType.startsWith(QLatin1String("image/"));
    Message m;
    m.conversationId = c.id;
    m.senderId = call.userId;
    m.type = allImages ? kImage : kFile;
    m.attachments = files;
    m.content = files.size() > 1 ? QStringLiteral("%1 tệp").arg(files.size())
                : allImages      ? QStringLiteral("Hình ảnh")
                                 : files.first().fileName;
    if (!caption.trimmed().isEmpty())
        m.payload = compact(QJsonObject{{"caption", caption.trimmed()}});
    postMessage(call.state, std::move(m));
}

std::optional<QJsonValue> createPoll(HubCall& call) {
    const QJsonObject request = call.object(0);
    Conversation& c = writableConversation(call, requestText(request, "conversationId"));
    const QString question = requestText(request, "question").trimmed();
    const QJsonValue options = request.value("options");
    if (!options.isArray()) throw HubBindingFailure{QStringLiteral("'options' must be an array")};
    if (question.isEmpty()) HubCall::refuse(QStringLiteral("Câu hỏi bình chọn trống"));
    Poll poll;
    poll.question = question;
    poll.allowMultiple = request.value("allowMultiple").toBool(false);
    for (const QJsonValue& o : options.toArray()) {
        if (!o.isString()) throw HubBindingFailure{QStringLiteral("options must be strings")};
        if (o.toString().trimmed().isEmpty()) continue;
        poll.options.append(
            PollOption{call.state.store.newId(QStringLiteral("opt")), o.toString().trimmed(), {}});
    }
    if (poll.options.size() < 2) HubCall::refuse(QStringLiteral("Cần ít nhất hai lựa chọn"));
    Message m;
    m.conversationId = c.id;
    m.senderId = call.userId;
    m.type = kPoll;
    m.content = question;
    m.poll = poll;
    postMessage(call.state, std::move(m));
    return std::nullopt;
}

Message& pollMessage(HubCall& call, const QString& messageId) {
    Message* m = call.state.store.message(messageId);
    if (!m || !m->poll || m->isDeleted) HubCall::refuse(QStringLiteral("Không tìm thấy bình chọn"));
    conversationOf(call, m->conversationId);
    return *m;
}

void announcePoll(HubCall& call, const Message& m) {
    const Conversation* c = call.state.store.conversation(m.conversationId);
    call.hub.send(c->memberIds(), QStringLiteral("PollUpdated"), {c->id, m.id, pollJson(*m.poll)});
}

std::optional<QJsonValue> votePoll(HubCall& call) {
    Message& m = pollMessage(call, call.text(0));
    const QJsonArray chosen = call.array(1);
    Poll& poll = *m.poll;
    if (poll.isClosed) HubCall::refuse(QStringLiteral("Bình chọn đã kết thúc"));
    if (!poll.allowMultiple && chosen.size() > 1)
        HubCall::refuse(QStringLiteral("Bình chọn này chỉ cho chọn một phương án"));
    QStringList ids;
    for (const QJsonValue& v : chosen) {
        if (!v.isString()) throw HubBindingFailure{QStringLiteral("option ids must be strings")};
        const bool known = std::any_of(poll.options.cbegin(), poll.options.cend(),
                                       [&](const PollOption& o) { return o.id == v.toString(); });
        if (!known) HubCall::refuse(QStringLiteral("Phương án không tồn tại"));
        ids << v.toString();
    }
    for (PollOption& o : poll.options) {
        o.voterIds.removeAll(call.userId);
        if (ids.contains(o.id)) o.voterIds.append(call.userId);
    }
    announcePoll(call, m);
    return std::nullopt;
}

std::optional<QJsonValue> closePoll(HubCall& call) {
    Message& m = pollMessage(call, call.text(0));
    const Conversation* c = call.state.store.conversation(m.conversationId);
    const Member* me = c->member(call.userId);
    if (m.senderId != call.userId && !(c->type == kGroup && me->isAdmin))
        HubCall::refuse(
            QStringLiteral("Chỉ người tạo hoặc quản trị viên mới kết thúc được bình chọn"));
    if (m.poll->isClosed) return std::nullopt;
    m.poll->isClosed = true;
    announcePoll(call, m);
    return std::nullopt;
}

}  // namespace

void registerMessageMethods(Hub& hub, ServerState&) {
    hub.addMethod("SendMessage", 1, sendMessage);
    hub.addMethod("EditMessage", 1, editMessage);
    hub.addMethod("DeleteMessage", 2, deleteMessage);
    hub.addMethod("DeleteMessages", 2, deleteMessages);
    hub.addMethod("PinMessage", 2, [](HubCall& call) { return setPinned(call, true); });
    hub.addMethod("UnpinMessage", 2, [](HubCall& call) { return setPinned(call, false); });
    hub.addMethod("ToggleReaction", 1, toggleReaction);
    hub.addMethod("NotifyFileUploaded", 2, [](HubCall& call) -> std::optional<QJsonValue> {
        postFiles(call, call.text(0), {readAttachment(call.args.at(1))}, {});
        return std::nullopt;
    });
    hub.addMethod(
        "NotifyFileUploadedWithCaption", 3, [](HubCall& call) -> std::optional<QJsonValue> {
            postFiles(call, call.text(0), {readAttachment(call.args.at(1))}, call.text(2));
            return std::nullopt;
        });
    hub.addMethod("NotifyFilesUploaded", 3, [](HubCall& call) -> std::optional<QJsonValue> {
        QList<Attachment> files;
        for (const QJsonValue& v : call.array(1)) files << readAttachment(v);
        postFiles(call, call.text(0), files, call.text(2));
        return std::nullopt;
    });
    hub.addMethod("CreatePoll", 1, createPoll);
    hub.addMethod("VotePoll", 2, votePoll);
    hub.addMethod("ClosePoll", 1, closePoll);
}

}  // namespace devserver
