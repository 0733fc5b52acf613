#include "viewmodels/receipts_vm.h"

#include "services/api_service.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "utils/log_categories.h"
#include "viewmodels/failure_text.h"

namespace {

// Moves a member's time forward to `at`; never back.
void advance(QHash<QString, QDateTime>& times, const QString& userId, const QDateTime& at) {
    auto it = times.find(userId);
    if (it == times.end())
        times.insert(userId, at);
    else if (*it < at)
        *it = at;
}

}  // namespace

ReceiptsState ReceiptsState::fromServer(const ReceiptMap& receipts, const QString& ownUserId,
                                        const ReceiptsState& known) {
    ReceiptsState next;
    for (auto it = receipts.cbegin(); it != receipts.cend(); ++it) {
        const QString& userId = it.key();
        if (userId == ownUserId) continue;
        const ReceiptTimes& times = it.value();
        std::optional<QDateTime> delivered = times.deliveredAt;
        if (times.readAt && (!delivered || *delivered < *times.readAt)) delivered = times.readAt;
        if (delivered) next.deliveredUpTo.insert(userId, *delivered);
        if (times.readAt) next.readUpTo.insert(userId, *times.readAt);
        if (const auto k = known.deliveredUpTo.constFind(userId); k != known.deliveredUpTo.cend())
            advance(next.deliveredUpTo, userId, *k);
        if (const auto k = known.readUpTo.constFind(userId); k != known.readUpTo.cend())
            advance(next.readUpTo, userId, *k);
    }
    return next;
}

ReceiptsState ReceiptsState::withEvent(const ReceiptEvent& event, bool read,
                                       const QString& ownUserId) const {
    ReceiptsState next = *this;
    for (const QString& userId : event.userIds) {
        if (userId == ownUserId) continue;
        advance(next.deliveredUpTo, userId, event.at);
        if (read) advance(next.readUpTo, userId, event.at);
    }
    return next;
}

ReceiptsVM::ReceiptsVM(QString conversationId, AppSession& session, ApiService& api,
                       SignalRService& hub, QObject* parent)
    : QObject(parent),
      m_conversationId(std::move(conversationId)),
      m_session(&session),
      m_api(api) {
    m_subscriptions << connect(&hub, &SignalRService::messagesDelivered, this,
                               [this](const ReceiptEvent& e) { onEvent(e, false); })
                    << connect(&hub, &SignalRService::messagesRead, this,
                               [this](const ReceiptEvent& e) { onEvent(e, true); })
                    << connect(&hub, &SignalRService::reconnected, this, [this] { load(); });
    m_line = ::deliveryLine(m_lastOwnMessage, m_isGroup, m_state);
    load();
}

ReceiptsVM::~ReceiptsVM() {
    for (const auto& c : std::as_const(m_subscriptions)) disconnect(c);
}

QString ReceiptsVM::ownUserId() const {
    return m_session ? m_session->userId() : QString();
}

QCoro::Task<void> ReceiptsVM::load() {
    QPointer<ReceiptsVM> self(this);
    ReceiptMap receipts;
    try {
        receipts = co_await m_api.getReceipts(m_conversationId);
    } catch (const std::exception& e) {
        if (!self) co_return;
        qCWarning(lcReceipts) << "Load receipts error" << failureTextOf(e);
        co_return;
    }
    if (!self) co_return;
    m_loaded = true;
    publish(ReceiptsState::fromServer(receipts, ownUserId(), m_state));
}

void ReceiptsVM::onEvent(const ReceiptEvent& event, bool read) {
    if (event.conversationId != m_conversationId) return;
    publish(m_state.withEvent(event, read, ownUserId()));
}

void ReceiptsVM::publish(ReceiptsState next) {
    if (next == m_state) return;
    m_state = std::move(next);
    Q_EMIT stateChanged();
    updateLine();
}

QVariant ReceiptsVM::lineFor(const QVariant& lastOwnMessage, bool isGroup) const {
    std::optional<MessageDto> message;
    if (lastOwnMessage.canConvert<MessageDto>()) message = lastOwnMessage.value<MessageDto>();
    return QVariant::fromValue(lineFor(message, isGroup));
}

DeliveryLine ReceiptsVM::lineFor(const std::optional<MessageDto>& lastOwnMessage,
                                 bool isGroup) const {
    return ::deliveryLine(lastOwnMessage, isGroup, m_state);
}

void ReceiptsVM::setLastOwnMessage(const std::optional<MessageDto>& message) {
    if (message == m_lastOwnMessage) return;
    m_lastOwnMessage = message;
    Q_EMIT inputsChanged();
    updateLine();
}

void ReceiptsVM::setIsGroup(bool isGroup) {
    if (isGroup == m_isGroup) return;
    m_isGroup = isGroup;
    Q_EMIT inputsChanged();
    updateLine();
}

void ReceiptsVM::updateLine() {
    DeliveryLine next = ::deliveryLine(m_lastOwnMessage, m_isGroup, m_state);
    if (next == m_line) return;
    m_line = std::move(next);
    Q_EMIT deliveryLineChanged();
}

QVariant ReceiptsVM::lastOwnMessageValue() const {
    return m_lastOwnMessage ? QVariant::fromValue(*m_lastOwnMessage) : QVariant();
}

void ReceiptsVM::setLastOwnMessageValue(const QVariant& value) {
    std::optional<MessageDto> message;
    if (value.canConvert<MessageDto>()) message = value.value<MessageDto>();
    setLastOwnMessage(message);
}
