#include "services/signalr_service.h"

#include <QTimer>

#include "services/session.h"
#include "services/signalr/forever_retry_policy.h"
#include "utils/json_utils.h"
#include "utils/log_categories.h"

using namespace Qt::StringLiterals;

namespace {

// The text a server-side failure of a hub method begins with: the message itself was refused.
const QString kServerRefusal = u"An unexpected error occurred invoking"_s;

// Runs a call whose result nobody needs (failures are logged where the call completes).
QCoro::Task<void> discard(QCoro::Task<std::optional<QJsonValue>> call) {
    co_await std::move(call);
}

QString invokeWarning(const QString& method) {
    return u"Invoke \"%1\" error"_s.arg(method);
}

}  // namespace

SignalRService::SignalRService(QUrl baseUrl, AccessTokenSupplier accessToken, QObject* parent)
    : QObject(parent),
      m_hubUrl(baseUrl.resolved(QUrl(u"hubs/chat"_s))),
      m_accessToken(std::move(accessToken)),
      m_retryPolicy([] { return std::make_unique<ForeverRetryPolicy>(); }) {}

SignalRService::~SignalRService() {
    // Whatever the connections still report on their way out is not for our listeners.
    m_current = nullptr;
}

QCoro::Task<QString> SignalRService::accessTokenOf(QPointer<AppSession> session,
                                                   RefreshCallable refresh) {
    if (!session) co_return QString();
    if (session->isAccessTokenExpired() && refresh) {
        try {
            co_await refresh();
        } catch (...) {
            // The attempt goes out with the old token; the server's refusal is retried later.
        }
        if (!session) co_return QString();
    }
    co_return session->accessToken();
}

SignalRService::AccessTokenSupplier SignalRService::sessionTokenSupplier(AppSession* session,
                                                                         RefreshCallable refresh) {
    QPointer<AppSession> guarded(session);
    return [guarded, refresh = std::move(refresh)]() { return accessTokenOf(guarded, refresh); };
}

bool SignalRService::isConnected() const {
    return m_current && m_current->state() == HubConnection::State::Connected;
}

QCoro::Task<void> SignalRService::connectHub() {
    if (m_current && m_current->state() != HubConnection::State::Disconnected) co_return;
    if (m_current) m_current->deleteLater();  // closed for good; nothing of it runs any more

    auto* connection = new HubConnection(
        m_hubUrl, m_accessToken, m_retryPolicy ? m_retryPolicy() : nullptr, m_timings, this);
    connection->setAllowPlainToLoopback(m_allowPlainToLoopback);
    connection->setExtraAuthorities(m_extraAuthorities);
    connection->setProxyAuth(m_proxyAuth);
    m_current = connection;
    QObject::connect(connection, &HubConnection::reconnecting, this, [this, connection] {
        if (connection == m_current) emit connectionChanged(false);
    });
    QObject::connect(connection, &HubConnection::reconnected, this, [this, connection] {
        if (connection != m_current) return;
        emit connectionChanged(true);
        if (connection == m_current) emit reconnected();
    });
    QObject::connect(connection, &HubConnection::closed, this, [this, connection] {
        if (connection == m_current) emit connectionChanged(false);
    });
    registerEvents(connection);
    co_await _start(connection, false);
}

QCoro::Task<void> SignalRService::_start(QPointer<HubConnection> connection, bool isRetry) {
    QPointer self(this);
    const std::optional<QString> error = co_await connection->start();
    if (!self || !connection || connection != m_current) co_return;
    if (!error) {
        emit connectionChanged(true);
        if (isRetry && connection == m_current) emit reconnected();
        co_return;
    }
    qCWarning(lcSignalR).noquote() << "Start error" << *error;
    QTimer::singleShot(m_startRetryMs, this, [this, connection] {
        if (connection && connection == m_current &&
            connection->state() == HubConnection::State::Disconnected)
            _start(connection, true);
    });
}

QCoro::Task<void> SignalRService::disconnectHub() {
    QPointer<HubConnection> connection = std::exchange(m_current, nullptr);
    emit connectionChanged(false);
    if (!connection) co_return;
    co_await connection->stop();
    if (connection) connection->deleteLater();
}

QJsonObject SignalRService::_toMap(const QJsonValue& value) {
    return value.isObject() ? value.toObject() : QJsonObject();
}

QCoro::Task<std::optional<HubInvocationResult>> SignalRService::invokeLogged(
    QString method, QJsonArray arguments, std::optional<int> completionTimeoutMs) {
    if (!isConnected()) co_return std::nullopt;
    QPointer<HubConnection> connection = m_current;
    HubInvocationResult result =
        co_await connection->invoke(method, arguments, completionTimeoutMs);
    if (!result.ok()) qCWarning(lcSignalR).noquote() << invokeWarning(method) << result.error;
    co_return result;
}

QCoro::Task<bool> SignalRService::_tryInvoke(QString method, QJsonArray arguments) {
    const auto result = co_await invokeLogged(method, arguments);
    co_return result && result->ok();
}

QCoro::Task<std::optional<QJsonValue>> SignalRService::_safeInvoke(QString method,
                                                                   QJsonArray arguments) {
    const auto result = co_await invokeLogged(method, arguments);
    if (!result || !result->ok() || !result->value || result->value->isNull())
        co_return std::nullopt;
    co_return *result->value;
}

QCoro::Task<bool> SignalRService::sendMessage(SendMessageRequest request) {
    return _tryInvoke(u"SendMessage"_s, {request.toJson()});
}

QCoro::Task<SendResult> SignalRService::trySendMessage(SendMessageRequest request) {
    const QJsonArray arguments{request.toJson()};
    const auto result = co_await invokeLogged(u"SendMessage"_s, arguments, m_sendMessageTimeoutMs);
    if (!result) co_return SendResult::Offline;
    if (result->ok()) co_return SendResult::Sent;
    if (result->failure == HubInvocationResult::Failure::Server &&
        result->error.startsWith(kServerRefusal))
        co_return SendResult::Rejected;
    co_return SendResult::Offline;
}

QCoro::Task<bool> SignalRService::editMessage(EditMessageRequest request) {
    return _tryInvoke(u"EditMessage"_s, {request.toJson()});
}

QCoro::Task<bool> SignalRService::deleteMessage(QString messageId, QString conversationId) {
    return _tryInvoke(u"DeleteMessage"_s, {messageId, conversationId});
}

QCoro::Task<bool> SignalRService::deleteMessages(QString conversationId, QStringList messageIds) {
    return _tryInvoke(u"DeleteMessages"_s,
                      {conversationId, QJsonArray::fromStringList(messageIds)});
}

QCoro::Task<bool> SignalRService::pinMessage(QString messageId, QString conversationId) {
    return _tryInvoke(u"PinMessage"_s, {messageId, conversationId});
}

QCoro::Task<bool> SignalRService::unpinMessage(QString messageId, QString conversationId) {
    return _tryInvoke(u"UnpinMessage"_s, {messageId, conversationId});
}

QCoro::Task<void> SignalRService::toggleReaction(ToggleReactionRequest request) {
    return discard(_safeInvoke(u"ToggleReaction"_s, {request.toJson()}));
}

QCoro::Task<bool> SignalRService::notifyFileUploaded(QString conversationId,
                                                     AttachmentDto attachment,
                                                     std::optional<QString> caption) {
    const QString trimmed = caption ? caption->trimmed() : QString();
    if (trimmed.isEmpty())
        return _tryInvoke(u"NotifyFileUploaded"_s, {conversationId, attachment.toJson()});
    return _tryInvoke(u"NotifyFileUploadedWithCaption"_s,
                      {conversationId, attachment.toJson(), trimmed});
}

QCoro::Task<bool> SignalRService::notifyFilesUploaded(QString conversationId,
                                                      QList<AttachmentDto> attachments,
                                                      std::optional<QString> caption) {
    if (attachments.size() == 1)
        return notifyFileUploaded(conversationId, attachments.first(), caption);
    return _tryInvoke(u"NotifyFilesUploaded"_s, {conversationId, json_utils::writeList(attachments),
                                                 caption ? caption->trimmed() : QString()});
}

QCoro::Task<bool> SignalRService::createPoll(CreatePollRequest request) {
    return _tryInvoke(u"CreatePoll"_s, {request.toJson()});
}

QCoro::Task<bool> SignalRService::votePoll(QString messageId, QStringList optionIds) {
    return _tryInvoke(u"VotePoll"_s, {messageId, QJsonArray::fromStringList(optionIds)});
}

QCoro::Task<bool> SignalRService::closePoll(QString messageId) {
    return _tryInvoke(u"ClosePoll"_s, {messageId});
}

QCoro::Task<void> SignalRService::markRead(QString conversationId) {
    return discard(_safeInvoke(u"MarkConversationRead"_s, {conversationId}));
}

QCoro::Task<void> SignalRService::startTyping(QString conversationId) {
    return discard(_safeInvoke(u"StartTyping"_s, {conversationId}));
}

QCoro::Task<void> SignalRService::stopTyping(QString conversationId) {
    return discard(_safeInvoke(u"StopTyping"_s, {conversationId}));
}

QCoro::Task<std::optional<ConversationDto>> SignalRService::conversationCall(QString method,
                                                                             QJsonArray arguments) {
    const std::optional<QJsonValue> result = co_await _safeInvoke(method, arguments);
    if (!result) co_return std::nullopt;
    ConversationDto conversation = ConversationDto::fromJson(_toMap(*result));
    if (conversation.id.isEmpty()) co_return std::nullopt;
    co_return conversation;
}

QCoro::Task<std::optional<ConversationDto>> SignalRService::openDirectConversation(QString userId) {
    return conversationCall(u"OpenDirectConversation"_s, {userId});
}

QCoro::Task<std::optional<ConversationDto>> SignalRService::createGroup(QString groupName,
                                                                        QStringList memberIds) {
    const QJsonObject request{{u"groupName"_s, groupName},
                              {u"memberIds"_s, QJsonArray::fromStringList(memberIds)}};
    return conversationCall(u"CreateGroup"_s, {request});
}

QCoro::Task<bool> SignalRService::addMemberToGroup(QString conversationId, QString userId) {
    return _tryInvoke(u"AddMemberToGroup"_s, {conversationId, userId});
}

QCoro::Task<bool> SignalRService::removeMemberFromGroup(QString conversationId, QString userId) {
    return _tryInvoke(u"RemoveMemberFromGroup"_s, {conversationId, userId});
}

QCoro::Task<bool> SignalRService::setGroupAdmin(QString conversationId, QString userId) {
    return _tryInvoke(u"SetGroupAdmin"_s, {conversationId, userId});
}

QCoro::Task<bool> SignalRService::removeGroupAdmin(QString conversationId, QString userId) {
    return _tryInvoke(u"RemoveGroupAdmin"_s, {conversationId, userId});
}

QCoro::Task<bool> SignalRService::transferGroupFounder(QString conversationId, QString userId) {
    return _tryInvoke(u"TransferGroupFounder"_s, {conversationId, userId});
}

QCoro::Task<bool> SignalRService::renameGroup(QString conversationId, QString name) {
    return _tryInvoke(u"RenameGroup"_s, {conversationId, name});
}

QCoro::Task<bool> SignalRService::leaveGroup(QString conversationId) {
    return _tryInvoke(u"LeaveGroup"_s, {conversationId});
}

QCoro::Task<bool> SignalRService::deleteGroup(QString conversationId) {
    return _tryInvoke(u"DeleteGroup"_s, {conversationId});
}

QCoro::Task<bool> SignalRService::closeGroup(QString conversationId) {
    return _tryInvoke(u"CloseGroup"_s, {conversationId});
}

QCoro::Task<bool> SignalRService::reopenGroup(QString conversationId) {
    return _tryInvoke(u"ReopenGroup"_s, {conversationId});
}
