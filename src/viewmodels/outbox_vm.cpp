#include "viewmodels/outbox_vm.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>

#include "platform/preferences.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "utils/json_utils.h"

using namespace json_utils;

namespace {
std::optional<QString> replyField(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined()) return std::nullopt;
    return toStr(value);
}
}  // namespace

OutboxItem OutboxItem::fromJson(const QJsonObject& json) {
    OutboxItem item;
    item.clientId = toStr(json.value("clientId"));
    item.conversationId = toStr(json.value("conversationId"));
    item.content = toStr(json.value("content"));
    item.replyToMessageId = replyField(json.value("replyToMessageId"));
    item.replyToSenderName = replyField(json.value("replyToSenderName"));
    item.replyToContent = replyField(json.value("replyToContent"));
    item.createdAt = toDate(json.value("createdAt")).value_or(QDateTime::currentDateTime());
    item.failed = toBool(json.value("failed"));
    return item;
}

QJsonObject OutboxItem::toJson() const {
    QJsonObject o;
    o.insert("clientId", clientId);
    o.insert("conversationId", conversationId);
    o.insert("content", content);
    o.insert("replyToMessageId", fromOpt(replyToMessageId));
    o.insert("replyToSenderName", fromOpt(replyToSenderName));
    o.insert("replyToContent", fromOpt(replyToContent));
    o.insert("createdAt", dateText(createdAt));
    o.insert("failed", failed);
    return o;
}

MessageDto OutboxItem::toMessage(const AppSession& session) const {
    MessageDto m;
    m.id = QStringLiteral("local-") + clientId;
    m.conversationId = conversationId;
    m.senderId = session.userId();
    m.senderName = session.displayName();
    m.senderAvatarUrl = session.avatarUrl();
    m.content = content;
    m.type = MessageType::Text;
    m.sentAt = createdAt;
    m.replyToMessageId = replyToMessageId;
    m.replyToSenderName = replyToSenderName.value_or(QString());
    m.replyToContent = replyToContent.value_or(QString());
    m.sendStatus = failed ? MessageSendStatus::Failed : MessageSendStatus::Sending;
    m.clientId = clientId;
    return m;
}

QString newClientId() {
    quint8 bytes[16];
    for (quint8& b : bytes) b = static_cast<quint8>(QRandomGenerator::system()->bounded(256u));
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += u'-';
        out += QString::number(bytes[i], 16).rightJustified(2, u'0');
    }
    return out;
}

OutboxVM::OutboxVM(AppSession& session, Preferences& preferences, SignalRService& hub,
                   QObject* parent)
    : QObject(parent),
      m_session(&session),
      m_preferences(preferences),
      m_userId(session.userId()),
      m_key(QStringLiteral("outbox.") + m_userId) {
    QPointer<SignalRService> hubPointer(&hub);
    m_send = [hubPointer](SendMessageRequest request) -> QCoro::Task<SendResult> {
        if (!hubPointer) co_return SendResult::Offline;
        co_return co_await hubPointer->trySendMessage(std::move(request));
    };
    connect(&hub, &SignalRService::connectionChanged, this, [this](bool connected) {
        if (connected) _flush();
    });
    connect(&hub, &SignalRService::messageReceived, this, [this](const MessageDto& m) {
        // The server's echo of our own message: the send got through even if its answer was lost.
        if (m.clientId && m.senderId == m_userId) _remove(*m.clientId);
    });
    load();
}

OutboxVM::~OutboxVM() = default;

void OutboxVM::load() {
    const std::optional<QString> text = m_preferences.value(m_key);
    if (text) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray()) {
            m_preferences.remove(m_key);
            m_preferences.sync();
        } else {
            QSet<QString> present;
            for (const OutboxItem& item : std::as_const(m_items)) present.insert(item.clientId);
            QList<OutboxItem> loaded;
            for (const QJsonValue& v : doc.array()) {
                if (!v.isObject()) continue;
                OutboxItem item = OutboxItem::fromJson(v.toObject());
                if (!item.clientId.isEmpty() && !present.contains(item.clientId))
                    loaded.append(item);
            }
            m_items = loaded + m_items;
        }
    }
    publish();
    _flush();
}

void OutboxVM::store() {
    if (m_items.isEmpty()) {
        m_preferences.remove(m_key);
    } else {
        QJsonArray list;
        for (const OutboxItem& item : std::as_const(m_items)) list.append(item.toJson());
        m_preferences.setValue(
            m_key, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    }
    m_preferences.sync();
}

void OutboxVM::publish() {
    Q_EMIT itemsChanged();
}

void OutboxVM::enqueue(const OutboxItem& item) {
    m_items.append(item);
    store();
    publish();
    _flush();
}

void OutboxVM::retry(const QString& clientId) {
    for (OutboxItem& item : m_items) {
        if (item.clientId == clientId) {
            item.failed = false;
            store();
            publish();
            _flush();
            return;
        }
    }
}

void OutboxVM::_remove(const QString& clientId) {
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).clientId == clientId) {
            m_items.removeAt(i);
            store();
            publish();
            return;
        }
    }
}

QCoro::Task<void> OutboxVM::_flush() {
    if (m_flushing) co_return;
    m_flushing = true;
    QPointer self(this);
    for (;;) {
        auto next = std::find_if(m_items.cbegin(), m_items.cend(),
                                 [](const OutboxItem& i) { return !i.failed; });
        if (next == m_items.cend()) break;
        const OutboxItem item = *next;
        SendMessageRequest request = SendMessageRequest::text(item.conversationId, item.content,
                                                              item.replyToMessageId, item.clientId);
        Sender send = m_send;
        const SendResult result = co_await send(std::move(request));
        if (!self) co_return;  // discarded meanwhile
        if (result == SendResult::Offline) break;
        if (result == SendResult::Sent) {
            _remove(item.clientId);
            continue;
        }
        for (OutboxItem& i : m_items) {
            if (i.clientId == item.clientId) i.failed = true;
        }
        store();
        publish();
    }
    m_flushing = false;
}
