#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "models/attachment_dto.h"
#include "models/location_dto.h"
#include "models/message_dto.h"
#include "services/api_service.h"
#include "services/hub_events.h"
#include "services/shared_flight.h"
#include "services/upload_source.h"
#include "viewmodels/chat_messages_model.h"
#include "viewmodels/chat_state.h"

class AppSession;
class SignalRService;
class MessageRepository;
class ConversationListVM;
class OutboxVM;

// A voice note's recording facts, attached to its uploaded file.
struct VoiceNote {
    std::chrono::microseconds duration{0};
    QString waveform;
};

// One open conversation: its messages (cache first, then the server), paging back, hub events,
// the composer (text, reply, edit, pending files, upload progress), optimistic messages from the
// outbox until the server's echo replaces them, the in-chat search and the message actions.
// One instance per conversation id, discarded when no view shows the conversation any more.
class ChatVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString conversationId READ conversationId CONSTANT)
    Q_PROPERTY(ChatMessagesModel* messages READ messagesModel CONSTANT)
    Q_PROPERTY(QVariant conversation READ conversationValue NOTIFY conversationChanged)
    Q_PROPERTY(bool isLocked READ isLocked NOTIFY conversationChanged)
    Q_PROPERTY(QString messageText READ messageText NOTIFY messageTextChanged)
    Q_PROPERTY(QString typingText READ typingText NOTIFY typingTextChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool isLoadingOlder READ isLoadingOlder NOTIFY loadingChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY loadingChanged)
    Q_PROPERTY(QVariant replyingTo READ replyingToValue NOTIFY replyChanged)
    Q_PROPERTY(QVariant editing READ editingValue NOTIFY replyChanged)
    Q_PROPERTY(QVariant uploadProgress READ uploadProgressValue NOTIFY uploadProgressChanged)
    Q_PROPERTY(QVariantList pendingFiles READ pendingFileValues NOTIFY pendingFilesChanged)
    Q_PROPERTY(int pendingFileCount READ pendingFileCount NOTIFY pendingFilesChanged)
    Q_PROPERTY(QVariantList pinnedMessages READ pinnedMessageValues NOTIFY pinnedMessagesChanged)
    Q_PROPERTY(QVariant lastOwnMessage READ lastOwnMessageValue NOTIFY lastOwnMessageChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY searchChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchChanged)
    Q_PROPERTY(QVariantList searchResults READ searchResultValues NOTIFY searchChanged)
    Q_PROPERTY(int searchCurrentIndex READ searchCurrentIndex NOTIFY searchChanged)
    Q_PROPERTY(int currentMatchMessageIndex READ currentMatchMessageIndex NOTIFY searchChanged)
    Q_PROPERTY(int searchTotal READ searchTotal NOTIFY searchChanged)
    Q_PROPERTY(QString searchLabel READ searchLabel NOTIFY searchChanged)
    // The oldest of the messages that were unread when the chat opened, or empty.
    Q_PROPERTY(QString firstUnreadId READ firstUnreadId NOTIFY firstUnreadIdChanged)

public:
    static constexpr int kTypingStopMs = 3000;
    static constexpr int kSearchDebounceMs = 300;
    static constexpr int kFindMessagePages = 20;
    static constexpr int kSearchRangeMessages = 200;
    static constexpr int kSaveOlderBelow = 200;  // older pages are cached while fewer are shown
    // A catch-up after a reconnection that failed is tried again this much later, while online.
    static constexpr int kCatchUpRetryMs = 3000;
    // How far back a catch-up pages to close the gap left by a long outage.
    static constexpr int kCatchUpPages = 20;
    static inline const QString kNotFoundText = QStringLiteral("Không tìm thấy hội thoại");
    // A first load that failed other than with the server's message.
    static inline const QString kLoadFailedText = QStringLiteral("Lỗi tải tin nhắn");
    static inline const QString kTypingSuffix = QStringLiteral(" đang nhập...");

    using Uploader = std::function<QCoro::Task<AttachmentDto>(
        QString conversationId, UploadSource source, ApiService::UploadProgress progress)>;

    // The outbox may be null (nobody signed in); text sending then does nothing.
    ChatVM(QString conversationId, AppSession& session, ApiService& api, SignalRService& hub,
           MessageRepository& messages, ConversationListVM& conversations, OutboxVM* outbox,
           QObject* parent = nullptr);
    ~ChatVM() override;

    // Tests shorten the timers and replace the upload.
    void setTypingStopMs(int ms) { m_typingTimer.setInterval(ms); }
    void setSearchDebounceMs(int ms) { m_searchTimer.setInterval(ms); }
    void setCatchUpRetryMs(int ms) { m_catchUpRetry.setInterval(ms); }
    void setUploader(Uploader uploader) { m_upload = std::move(uploader); }

    const ChatState& state() const { return m_state; }
    QString conversationId() const { return m_id; }
    ChatMessagesModel* messagesModel() { return &m_model; }
    bool isLocked() const { return m_state.conversation && m_state.conversation->isLocked; }
    QString messageText() const { return m_state.messageText; }
    QString typingText() const { return m_state.typingText; }
    bool isLoading() const { return m_state.isLoading; }
    bool isLoadingOlder() const { return m_state.isLoadingOlder; }
    bool hasMore() const { return m_state.hasMore; }
    // The server's newest page is on its way (paging back waits for it).
    bool isFetchingLatest() const { return m_fetchingLatest; }
    QString errorText() const { return m_state.error.value_or(QString()); }
    int pendingFileCount() const { return int(m_state.pendingFiles.size()); }
    bool isSearching() const { return m_state.isSearching; }
    QString searchQuery() const { return m_state.searchQuery; }
    int searchCurrentIndex() const { return m_state.searchCurrentIndex; }
    int currentMatchMessageIndex() const { return m_state.currentMatchMessageIndex(); }
    int searchTotal() const { return m_state.searchTotal(); }
    QString searchLabel() const { return m_state.searchLabel(); }
    QString firstUnreadId() const { return m_firstUnreadId; }
    Q_INVOKABLE bool isPinned(const MessageDto& message) const { return m_state.isPinned(message); }
    // The loaded message at an index of the list (oldest first), or null.
    Q_INVOKABLE QVariant messageAt(int index) const {
        return index >= 0 && index < m_state.messages.size()
                   ? QVariant::fromValue(m_state.messages[index])
                   : QVariant();
    }
    std::optional<MessageDto> lastOwnMessage() const;

    // Composer.
    Q_INVOKABLE void setMessageText(const QString& text);
    Q_INVOKABLE void onTyping();
    // Hands the trimmed composer text to the outbox; false when nothing was sent.
    Q_INVOKABLE bool sendMessage();
    Q_INVOKABLE void setReply(const MessageDto& message);
    Q_INVOKABLE void clearReply();
    Q_INVOKABLE void startEdit(const MessageDto& message);
    Q_INVOKABLE void cancelEdit();
    // Takes as many as fit under the limit; gives how many were taken.
    int addPendingFiles(const QList<UploadSource>& sources);
    Q_INVOKABLE int addPendingFilePaths(const QStringList& paths);
    void removePendingFile(const UploadSource& source);
    Q_INVOKABLE void removePendingFileAt(int index);
    Q_INVOKABLE void clearPendingFiles();

    // Files: the upload's failure reaches the caller; otherwise the hub's answer.
    QCoro::Task<bool> sendFile(UploadSource source, std::optional<QString> caption = std::nullopt,
                               std::optional<VoiceNote> voice = std::nullopt);
    QCoro::Task<bool> sendAlbum(QList<UploadSource> sources,
                                std::optional<QString> caption = std::nullopt);
    Q_INVOKABLE QCoro::QmlTask sendFilePath(const QString& path, const QString& caption = {});
    Q_INVOKABLE QCoro::QmlTask sendAlbumPaths(const QStringList& paths,
                                              const QString& caption = {});

    // Message actions: false (or nothing) without any call when refused.
    QCoro::Task<bool> editMessage(MessageDto message, QString text);
    QCoro::Task<bool> deleteMessage(MessageDto message);
    QCoro::Task<bool> togglePin(MessageDto message);
    QCoro::Task<void> toggleReaction(MessageDto message, QString emoji);
    QCoro::Task<bool> votePoll(MessageDto message, QStringList optionIds);
    QCoro::Task<bool> closePoll(MessageDto message);
    QCoro::Task<bool> createPoll(QString question, QStringList options, bool allowMultiple);
    QCoro::Task<bool> sendLocation(LocationDto location);
    QCoro::Task<bool> sendContact(QString userId, QString displayName);
    // The same for QML, which hands back the `message` role's value.
    Q_INVOKABLE QCoro::QmlTask editMessage(const QVariant& message, const QString& text);
    Q_INVOKABLE QCoro::QmlTask deleteMessage(const QVariant& message);
    // Several messages in one call; refused in a locked conversation.
    Q_INVOKABLE QCoro::QmlTask deleteMessages(const QStringList& messageIds);
    Q_INVOKABLE QCoro::QmlTask togglePin(const QVariant& message);
    Q_INVOKABLE QCoro::QmlTask toggleReaction(const QVariant& message, const QString& emoji);
    Q_INVOKABLE QCoro::QmlTask votePoll(const QVariant& message, const QStringList& optionIds);
    Q_INVOKABLE QCoro::QmlTask closePoll(const QVariant& message);
    Q_INVOKABLE QCoro::QmlTask createPoll(const QString& question, const QVariant& options,
                                          bool allowMultiple);
    // A LocationDto, or an object with latitude, longitude and address.
    Q_INVOKABLE QCoro::QmlTask sendLocation(const QVariant& location);
    Q_INVOKABLE QCoro::QmlTask sendContact(const QVariant& userId, const QString& displayName);

    Q_INVOKABLE void retrySend(const MessageDto& message);
    Q_INVOKABLE void discardFailed(const MessageDto& message);

    // Pages back; gives how many messages were put in front.
    QCoro::Task<int> loadOlderMessages();
    Q_INVOKABLE void requestOlderMessages() { loadOlderMessages(); }
    // The message's index, paging back up to 20 pages for it; -1 when not found.
    QCoro::Task<int> findMessageIndex(QString messageId);
    Q_INVOKABLE QCoro::QmlTask locateMessage(const QString& messageId);

    // In-chat search.
    Q_INVOKABLE void startSearch();
    Q_INVOKABLE void search(const QString& query);
    Q_INVOKABLE void searchNext();
    Q_INVOKABLE void searchPrevious();
    Q_INVOKABLE void stopSearch();

    // The index of the optimistic message that the server's `message` confirms, or -1.
    int _sentLocalIndex(const QList<MessageDto>& list, const MessageDto& message) const;
    QList<MessageDto> _withoutSentLocal(QList<MessageDto> list, const MessageDto& message) const;

Q_SIGNALS:
    // Every change; C++ listeners take this one.
    void stateChanged();
    // For QML, one per group of properties, so that a keystroke in the composer does not make
    // the screen read the pinned messages, the pending files or the search results again.
    void conversationChanged();
    void messageTextChanged();
    void typingTextChanged();
    void loadingChanged();
    void replyChanged();
    void uploadProgressChanged();
    void pendingFilesChanged();
    void pinnedMessagesChanged();
    void lastOwnMessageChanged();
    void searchChanged();
    void firstUnreadIdChanged();

private:
    // `unchangedHead`: how many leading messages the change leaves as they were.
    void publish(ChatState::Changes changes, qsizetype unchangedHead = 0);
    // Emits the signals of the property groups that differ between the two states.
    void announce(const ChatState& before);
    // Keeps the shown ids and the count of optimistic messages for a change of the rows from
    // `from` on.
    void account(const QList<MessageDto>& before, const QList<MessageDto>& after, qsizetype from);
    QString userId() const;
    bool canSend() const;  // the conversation is known and not locked
    int indexOf(const QString& messageId) const;

    QCoro::Task<void> open();
    QCoro::Task<void> loadMessages();
    // The cached page is read from construction on and shown as soon as it is in: a view built
    // right after the view model then shows it in its first frame. The server's page waits for it.
    QCoro::Task<void> readCached(std::shared_ptr<SharedFlight<bool>> done);
    void startCachedRead();
    std::shared_ptr<SharedFlight<bool>> m_cachedRead;
    QCoro::Task<void> loadPinned();
    // Finds the oldest message that was unread at opening, paging back for it.
    QCoro::Task<void> placeUnreadDivider();
    // Counting back from the newest, the index of the unread-th message from someone else;
    // -1 when fewer are loaded.
    int unreadStartIndex(int unread) const;
    QCoro::Task<void> catchUp();
    // The newest page and, when it does not reach the shown messages, the pages before it;
    // nothing when a page could not come from the server.
    QCoro::Task<std::optional<QList<MessageDto>>> fetchMissed(QString id);
    std::optional<QDateTime> newestConfirmedTime() const;
    // The shown messages that arrived live while `page` was fetched and are not in it; forgets
    // them.
    QList<MessageDto> arrivedSince(const QList<MessageDto>& page);
    void mergeOutbox();
    // Tells the server the conversation is read, now or once the hub connects.
    void markRead();
    void endTyping();
    void reportProgress(qint64 sent, qint64 total);
    // Keeps the search results on their messages when the message at `index` leaves the list.
    void removeFromSearch(int index, ChatState::Changes& changes) const;
    QCoro::Task<void> runSearch(QString query);
    QCoro::Task<void> ensureSearchRange();
    static QCoro::Task<void> loadSearchRange(QPointer<ChatVM> self,
                                             std::shared_ptr<SharedFlight<bool>> flight);

    void onMessageReceived(const MessageDto& message);
    void onMessageEdited(const MessageDto& message);
    void onMessageDeleted(const MessageDeletedEvent& event);
    void onReactionUpdated(const ReactionDto& event);
    void onPollUpdated(const PollUpdatedEvent& event);
    void onPinnedMessagesChanged(const PinnedMessagesChangedEvent& event);
    void onLockChanged(const ConversationLockChangedEvent& event);
    void onListChanged();

    QVariant conversationValue() const;
    QVariant replyingToValue() const;
    QVariant editingValue() const;
    QVariant uploadProgressValue() const;
    QVariantList pendingFileValues() const;
    QVariantList pinnedMessageValues() const;
    QVariant lastOwnMessageValue() const;
    QVariantList searchResultValues() const;

    const QString m_id;
    QPointer<AppSession> m_session;
    ApiService& m_api;
    QPointer<SignalRService> m_hub;
    MessageRepository& m_messages;
    QPointer<ConversationListVM> m_list;
    QPointer<OutboxVM> m_outbox;
    ChatState m_state;
    ChatMessagesModel m_model;
    Uploader m_upload;
    QTimer m_searchTimer;
    QTimer m_typingTimer;
    QTimer m_catchUpRetry;
    bool m_catchingUp = false;
    // The newest confirmed message shown when the connection went down: everything after it
    // may be missing until a catch-up succeeds.
    std::optional<QDateTime> m_gapAfter;
    bool m_catchUpAgain = false;
    bool m_typingAnnounced = false;
    bool m_readMarkPending = false;
    int m_unreadAtOpen = 0;
    QString m_firstUnreadId;
    QString m_preEditText;
    bool m_fetchingLatest = false;
    QSet<QString> m_arrivedWhileFetching;  // live messages the page being fetched may predate
    bool m_offlinePageInFlight = false;
    bool m_cacheExhausted = false;
    QHash<QString, int> m_shownIds;  // id to how many shown messages carry it
    int m_optimisticShown = 0;
    std::shared_ptr<SharedFlight<bool>> m_searchRange;
    QString m_latestSearchInput;
    QList<QMetaObject::Connection> m_subscriptions;
};
