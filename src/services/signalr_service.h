#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "models/attachment_dto.h"
#include "models/conversation_dto.h"
#include "models/message_dto.h"
#include "models/message_requests.h"
#include "models/model_enums.h"
#include "models/reaction_dto.h"
#include "models/storage_item.h"
#include "services/hub_events.h"
#include "services/signalr/hub_connection.h"

class AppSession;

// The client's one real-time connection to the chat hub: connected after sign-in, kept alive for
// ever, closed at sign-out. Hub calls never throw: a call while disconnected is dropped (false or
// nothing), not queued. Server events become the typed signals below.
class SignalRService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY connectionChanged)

public:
    using AccessTokenSupplier = HubConnection::AccessTokenSupplier;
    using RefreshCallable = std::function<QCoro::Task<std::optional<bool>>()>;
    using RetryPolicyFactory = std::function<std::unique_ptr<RetryPolicy>()>;

    static constexpr int kStartRetryMs = 5000;
    // A message send whose completion has not come by then counts its connection as broken; the
    // outbox sends it again after reconnecting (the client id keeps the server from storing it
    // twice).
    static constexpr int kSendMessageTimeoutMs = 20000;

    // `baseUrl` is the chat server's base URL; the hub is at hubs/chat below it.
    SignalRService(QUrl baseUrl, AccessTokenSupplier accessToken, QObject* parent = nullptr);
    ~SignalRService() override;

    // Durations and the reconnect policy of connections made from now on; tests shorten them.
    void setTimings(const HubTimings& timings) { m_timings = timings; }
    void setStartRetryMs(int ms) { m_startRetryMs = ms; }
    void setSendMessageTimeoutMs(int ms) { m_sendMessageTimeoutMs = ms; }
    void setRetryPolicyFactory(RetryPolicyFactory factory) { m_retryPolicy = std::move(factory); }
    // Plain ws to loopback, for development builds and tests; https/wss otherwise.
    void setAllowPlainToLoopback(bool allow) { m_allowPlainToLoopback = allow; }
    void setExtraAuthorities(const QList<QSslCertificate>& authorities) {
        m_extraAuthorities = authorities;
    }
    void setProxyAuth(ProxyAuth* auth) { m_proxyAuth = auth; }

    // The token for one connection attempt: refreshed first (the shared refresh) when it counts as
    // expired; then whatever the session holds, even when the refresh failed.
    static QCoro::Task<QString> accessTokenOf(QPointer<AppSession> session,
                                              RefreshCallable refresh);
    static AccessTokenSupplier sessionTokenSupplier(AppSession* session, RefreshCallable refresh);

    QUrl hubUrl() const { return m_hubUrl; }
    bool isConnected() const;
    // The connection in use, for diagnostics and tests.
    HubConnection* currentConnection() const { return m_current; }

    // Opens the connection unless one is open or opening; completes after the first attempt,
    // whether it worked or not (a failure is retried every 5 seconds until connected).
    QCoro::Task<void> connectHub();
    // Closes the connection; nothing from it reaches listeners afterwards. Never fails.
    QCoro::Task<void> disconnectHub();

    // The two wrappers every hub call goes through; both log failures and never throw.
    QCoro::Task<bool> _tryInvoke(QString method, QJsonArray arguments);
    QCoro::Task<std::optional<QJsonValue>> _safeInvoke(QString method, QJsonArray arguments);
    static QJsonObject _toMap(const QJsonValue& value);

    // Hub methods.
    QCoro::Task<bool> sendMessage(SendMessageRequest request);
    // Tells a message the server refused (`Rejected`) apart from one that may be sent again.
    QCoro::Task<SendResult> trySendMessage(SendMessageRequest request);
    QCoro::Task<bool> editMessage(EditMessageRequest request);
    QCoro::Task<bool> deleteMessage(QString messageId, QString conversationId);
    QCoro::Task<bool> deleteMessages(QString conversationId, QStringList messageIds);
    QCoro::Task<bool> pinMessage(QString messageId, QString conversationId);
    QCoro::Task<bool> unpinMessage(QString messageId, QString conversationId);
    QCoro::Task<void> toggleReaction(ToggleReactionRequest request);
    QCoro::Task<bool> notifyFileUploaded(QString conversationId, AttachmentDto attachment,
                                         std::optional<QString> caption = std::nullopt);
    QCoro::Task<bool> notifyFilesUploaded(QString conversationId, QList<AttachmentDto> attachments,
                                          std::optional<QString> caption = std::nullopt);
    QCoro::Task<bool> createPoll(CreatePollRequest request);
    QCoro::Task<bool> votePoll(QString messageId, QStringList optionIds);
    QCoro::Task<bool> closePoll(QString messageId);
    QCoro::Task<void> markRead(QString conversationId);
    QCoro::Task<void> startTyping(QString conversationId);
    QCoro::Task<void> stopTyping(QString conversationId);
    QCoro::Task<std::optional<ConversationDto>> openDirectConversation(QString userId);
    QCoro::Task<std::optional<ConversationDto>> createGroup(QString groupName,
                                                            QStringList memberIds);
    QCoro::Task<bool> addMemberToGroup(QString conversationId, QString userId);
    QCoro::Task<bool> removeMemberFromGroup(QString conversationId, QString userId);
    QCoro::Task<bool> setGroupAdmin(QString conversationId, QString userId);
    QCoro::Task<bool> removeGroupAdmin(QString conversationId, QString userId);
    QCoro::Task<bool> transferGroupFounder(QString conversationId, QString userId);
    QCoro::Task<bool> renameGroup(QString conversationId, QString name);
    QCoro::Task<bool> leaveGroup(QString conversationId);
    QCoro::Task<bool> deleteGroup(QString conversationId);
    QCoro::Task<bool> closeGroup(QString conversationId);
    QCoro::Task<bool> reopenGroup(QString conversationId);

Q_SIGNALS:
    // True when the current connection became connected; false when it was lost or closed.
    void connectionChanged(bool connected);
    // The current connection is back after a loss, or connected at a later start attempt.
    void reconnected();

    void messageReceived(const MessageDto& message);
    void messageEdited(const MessageDto& message);
    void messageDeleted(const MessageDeletedEvent& event);
    void pinnedMessagesChanged(const PinnedMessagesChangedEvent& event);
    void pollUpdated(const PollUpdatedEvent& event);
    void userTyping(const TypingEvent& event);
    void userStoppedTyping(const TypingEvent& event);
    void conversationCreated(const ConversationDto& conversation);
    void addedToConversation(const ConversationDto& conversation);
    void removedFromConversation(const QString& conversationId);
    void conversationLockChanged(const ConversationLockChangedEvent& event);
    void reactionUpdated(const ReactionDto& reaction);
    void userOnline(const QString& userId);
    void userOffline(const QString& userId);
    void messagesDelivered(const ReceiptEvent& event);
    void messagesRead(const ReceiptEvent& event);
    void storageItemSaved(const StorageItemDto& item);
    void storageItemPurged(const QString& itemId);

private:
    QCoro::Task<void> _start(QPointer<HubConnection> connection, bool isRetry);
    // The completed call, or nothing when not connected; failures are logged here.
    QCoro::Task<std::optional<HubInvocationResult>> invokeLogged(
        QString method, QJsonArray arguments, std::optional<int> completionTimeoutMs = {});
    QCoro::Task<std::optional<ConversationDto>> conversationCall(QString method,
                                                                 QJsonArray arguments);
    void registerEvents(HubConnection* connection);

    QUrl m_hubUrl;
    AccessTokenSupplier m_accessToken;
    HubTimings m_timings;
    int m_startRetryMs = kStartRetryMs;
    int m_sendMessageTimeoutMs = kSendMessageTimeoutMs;
    RetryPolicyFactory m_retryPolicy;
    bool m_allowPlainToLoopback = false;
    QList<QSslCertificate> m_extraAuthorities;
    QPointer<HubConnection> m_current;
    QPointer<ProxyAuth> m_proxyAuth;
};
