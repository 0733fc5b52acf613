#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "models/conversation_dto.h"
#include "viewmodels/conversation_list_model.h"
#include "viewmodels/conversation_list_state.h"

class AppSession;
class ApiService;
class SignalRService;
class ConversationRepository;
class MessageRepository;

// The signed-in user's conversations for the whole application: the cached list at once, then
// the server's, kept current from hub events, with unread counts, the open conversation and the
// search filter. List-level and group-level actions go through here.
class ConversationListVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY stateChanged)
    Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY stateChanged)
    Q_PROPERTY(QString openConversationId READ openConversationId NOTIFY openConversationChanged)
    Q_PROPERTY(ConversationListModel* filteredModel READ filteredModel CONSTANT)
    // The filtered rows of one type each, for the two tabs: a message moving a conversation to
    // the top reaches their views as one row move.
    Q_PROPERTY(ConversationListModel* directModel READ directModel CONSTANT)
    Q_PROPERTY(ConversationListModel* groupModel READ groupModel CONSTANT)

public:
    // A visible load that failed other than with the server's message.
    static inline const QString kLoadFailedText = QStringLiteral("Lỗi tải danh sách hội thoại");

    ConversationListVM(AppSession& session, ApiService& api, SignalRService& hub,
                       ConversationRepository& conversations, MessageRepository& messages,
                       QObject* parent = nullptr);
    ~ConversationListVM() override;

    const ConversationListState& state() const { return m_state; }
    bool isLoading() const { return m_state.isLoading; }
    QString errorText() const { return m_state.error.value_or(QString()); }
    QString searchText() const { return m_state.searchText; }
    // Unread messages over the conversations that are not muted.
    int unreadTotal() const;
    QString openConversationId() const { return m_openId; }
    bool isLoadedFromServer() const { return m_loadedFromServer; }
    ConversationListModel* filteredModel() { return &m_filteredModel; }
    ConversationListModel* directModel() { return &m_directModel; }
    ConversationListModel* groupModel() { return &m_groupModel; }

    // Unread messages over the conversations of one type (any type when negative) that are not
    // muted.
    Q_INVOKABLE int unreadTotalOf(int type) const;

    // For screens: each answers {"ok": bool, "error": text, "conversation": record or null} and
    // never fails.
    Q_INVOKABLE QCoro::QmlTask pin(const QString& id, bool pinned);
    Q_INVOKABLE QCoro::QmlTask mute(const QString& id, const QVariant& until);
    Q_INVOKABLE QCoro::QmlTask hide(const QString& id);
    Q_INVOKABLE QCoro::QmlTask join(const QString& sourceType, const QString& sourceCode);
    Q_INVOKABLE QCoro::QmlTask create(const QString& name, const QStringList& memberIds);

    // The direct conversation with a user, found or made: {ok, error, conversation}.
    Q_INVOKABLE QCoro::QmlTask openDirect(const QString& userId);
    // Direct conversations with a last message, newest message first (the pickers' recent people).
    Q_INVOKABLE QVariantList recentDirectConversations() const;

    // The list's record with that id.
    std::optional<ConversationDto> find(const QString& id) const;
    Q_INVOKABLE QVariant conversation(const QString& id) const;

    QCoro::Task<void> loadConversations(bool silent = false);
    Q_INVOKABLE QCoro::QmlTask reload(bool silent = false);
    Q_INVOKABLE void search(const QString& text);
    // The quick switcher's conversations: the list's own accent-insensitive filter, without
    // touching the list's search; at most `limit`, in list order.
    Q_INVOKABLE QVariantList quickMatches(const QString& text, int limit) const;
    Q_INVOKABLE void openConversation(const QString& id);
    Q_INVOKABLE void closeConversation(const QString& id);
    Q_INVOKABLE void markRead(const QString& id);
    // The unread count a chat opening now starts from: the current one, else the one the last
    // markRead of that conversation cleared. Taken once.
    int unreadBeforeOpening(const QString& id);
    void addOrUpdateConversation(const ConversationDto& conversation);
    void removeConversation(const QString& id);

    // Server calls; their failures (ApiException) reach the caller and leave the list unchanged.
    QCoro::Task<void> deleteConversation(QString id);
    QCoro::Task<void> muteConversation(QString id, std::optional<QDateTime> until);
    QCoro::Task<void> pinConversation(QString id, bool pinned);
    QCoro::Task<ConversationDto> joinSourceConversation(QString sourceType, QString sourceCode);

    // Hub calls: they never throw; null or false when the hub refused or was not connected.
    QCoro::Task<std::optional<ConversationDto>> openDirectConversation(QString userId);
    QCoro::Task<std::optional<ConversationDto>> createGroup(QString name, QStringList memberIds);
    QCoro::Task<bool> renameGroup(QString id, QString name);
    QCoro::Task<bool> leaveGroup(QString id);
    QCoro::Task<bool> deleteGroup(QString id);
    QCoro::Task<bool> removeMember(QString id, QString userId);
    QCoro::Task<bool> grantAdmin(QString id, QString userId);
    QCoro::Task<bool> revokeAdmin(QString id, QString userId);
    QCoro::Task<bool> transferFounder(QString id, QString userId);
    QCoro::Task<bool> setClosed(QString id, bool closed);

Q_SIGNALS:
    void stateChanged();
    void openConversationChanged();

private:
    // Where a conversation stands in the filtered rows, taken before it changes.
    struct Placement {
        bool shown = false;
        bool pinned = false;
        ConversationType type = ConversationType::Direct;
    };

    QCoro::Task<QVariantMap> answer(std::function<QCoro::Task<QVariant>()> call);
    void publish(ConversationListState::Changes changes);
    // Changes one conversation of the list in place and publishes; false when it is not there.
    bool updateConversation(const QString& id, const std::function<void(ConversationDto&)>& change);
    QList<ConversationDto> _applyFilter(const QList<ConversationDto>& conversations,
                                        const QString& searchText) const;

    // The filtered rows follow the list by the least work each change needs.
    bool passes(const ConversationDto& c) const;
    Placement placementOf(const ConversationDto& c) const;
    // The folded names of the list, one per conversation in list order.
    const QStringList& foldedNames();
    // Filters the whole list again; `sameRecords` when only the filter changed.
    void refilter(bool sameRecords);
    // The conversation at `i` changed without moving.
    void rowChanged(int i, Placement before);
    // The conversation now at the front of the list came from elsewhere (or is new).
    void rowMovedToFront(Placement before);
    ConversationListModel& typedModel(ConversationType type);
    // Writes the list to the cache and tells listeners; the cache write is taken once per
    // event-loop turn, so a burst of hub events copies the list once.
    void announce();
    QCoro::Task<void> loadCache();
    void onMessageReceived(const MessageDto& message);
    void onMessageDeleted(const QString& conversationId, const QString& messageId);
    void onMessageEdited(const MessageDto& message);
    void onLockChanged(const QString& conversationId, bool locked);
    int indexOf(const QString& id) const;
    // A server list answers what the server held when it was asked: what the hub and the user
    // changed while it travelled is laid over it rather than lost.
    void noteChangedDuringFetch(const QString& id);
    void keepChangesMadeDuringFetch(QList<ConversationDto>& fetched) const;

    QPointer<AppSession> m_session;
    ApiService& m_api;
    QPointer<SignalRService> m_hub;
    ConversationRepository& m_conversations;
    MessageRepository& m_messages;
    ConversationListState m_state;
    ConversationListModel m_filteredModel;
    ConversationListModel m_directModel;
    ConversationListModel m_groupModel;
    QString m_openId;
    // The conversation the last markRead cleared, and how many it cleared.
    std::pair<QString, int> m_lastCleared;
    bool m_loadedFromServer = false;
    bool m_persisting = false;
    bool m_savePending = false;
    int m_fetchesRunning = 0;
    QSet<QString> m_changedDuringFetch;
    QSet<QString> m_removedDuringFetch;
    QString m_foldedQuery;
    // Beside the list while a search is on; emptied when the list is replaced.
    QStringList m_foldedNames;
    QList<QMetaObject::Connection> m_subscriptions;
};
