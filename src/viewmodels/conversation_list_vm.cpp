#include "viewmodels/conversation_list_vm.h"

#include <QTimer>
#include <algorithm>

#include "repositories/conversation_repository.h"
#include "repositories/message_repository.h"
#include "services/api_exception.h"
#include "services/api_service.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "utils/log_categories.h"
#include "utils/search_text.h"
#include "viewmodels/failure_text.h"

ConversationListVM::ConversationListVM(AppSession& session, ApiService& api, SignalRService& hub,
                                       ConversationRepository& conversations,
                                       MessageRepository& messages, QObject* parent)
    : QObject(parent),
      m_session(&session),
      m_api(api),
      m_hub(&hub),
      m_conversations(conversations),
      m_messages(messages) {
    m_subscriptions << connect(&hub, &SignalRService::messageReceived, this,
                               &ConversationListVM::onMessageReceived)
                    << connect(&hub, &SignalRService::messageDeleted, this,
                               [this](const MessageDeletedEvent& e) {
                                   onMessageDeleted(e.conversationId, e.messageId);
                               })
                    << connect(&hub, &SignalRService::messageEdited, this,
                               &ConversationListVM::onMessageEdited)
                    << connect(&hub, &SignalRService::conversationCreated, this,
                               &ConversationListVM::addOrUpdateConversation)
                    << connect(&hub, &SignalRService::addedToConversation, this,
                               &ConversationListVM::addOrUpdateConversation)
                    << connect(&hub, &SignalRService::removedFromConversation, this,
                               &ConversationListVM::removeConversation)
                    << connect(&hub, &SignalRService::conversationLockChanged, this,
                               [this](const ConversationLockChangedEvent& e) {
                                   onLockChanged(e.conversationId, e.isLocked);
                               })
                    << connect(&hub, &SignalRService::reconnected, this,
                               [this] { loadConversations(true); });
    // Posted rather than timed: it comes before the frames asked for after it, so that a list
    // read ahead at start is in the first frame of the screen that made this model.
    QMetaObject::invokeMethod(
        this, [this] { loadCache(); }, Qt::QueuedConnection);
}

ConversationListVM::~ConversationListVM() {
    for (const auto& c : std::as_const(m_subscriptions)) disconnect(c);
}

int ConversationListVM::unreadTotal() const {
    return unreadTotalOf(-1);
}

int ConversationListVM::indexOf(const QString& id) const {
    for (qsizetype i = 0; i < m_state.conversations.size(); ++i) {
        if (m_state.conversations[i].id == id) return int(i);
    }
    return -1;
}

std::optional<ConversationDto> ConversationListVM::find(const QString& id) const {
    const int i = indexOf(id);
    if (i < 0) return std::nullopt;
    return m_state.conversations[i];
}

QVariant ConversationListVM::conversation(const QString& id) const {
    const auto c = find(id);
    return c ? QVariant::fromValue(*c) : QVariant();
}

void ConversationListVM::publish(ConversationListState::Changes changes) {
    // A change that passes a list has changed it: comparing whole lists on every hub event
    // would cost more than the event itself.
    const bool listGiven = changes.conversations.has_value();
    const bool searchGiven = changes.searchText.has_value();
    m_state = m_state.copyWith(std::move(changes));
    if (listGiven) m_foldedNames.clear();
    if (listGiven || searchGiven) refilter(!listGiven);
    if (listGiven) {
        announce();
    } else {
        Q_EMIT stateChanged();
    }
}

bool ConversationListVM::updateConversation(const QString& id,
                                            const std::function<void(ConversationDto&)>& change) {
    const int i = indexOf(id);
    if (i < 0) return false;
    const Placement before = placementOf(m_state.conversations[i]);
    change(m_state.conversations[i]);
    if (i < m_foldedNames.size())
        m_foldedNames[i] = search_text::foldForSearch(m_state.conversations[i].name);
    m_state.error.reset();
    rowChanged(i, before);
    announce();
    return true;
}

QCoro::Task<void> ConversationListVM::loadCache() {
    QPointer<ConversationListVM> self(this);
    QList<ConversationDto> cached = co_await m_conversations.cached();
    if (!self) co_return;
    if (m_loadedFromServer || cached.isEmpty() || !m_state.conversations.isEmpty()) co_return;
    m_persisting = true;
    ConversationListState::Changes changes;
    changes.isLoading = false;
    changes.conversations = std::move(cached);
    publish(std::move(changes));
}

QCoro::QmlTask ConversationListVM::reload(bool silent) {
    return loadConversations(silent);
}

QCoro::Task<void> ConversationListVM::loadConversations(bool silent) {
    QPointer<ConversationListVM> self(this);
    const bool visible = !silent && m_state.conversations.isEmpty();
    if (visible) {
        ConversationListState::Changes loading;
        loading.isLoading = true;
        publish(std::move(loading));
    }
    std::optional<QString> failure;
    QList<ConversationDto> list;
    ++m_fetchesRunning;
    try {
        list = co_await m_conversations.fetch();
    } catch (const std::exception& e) {
        qCWarning(lcConversationRepository) << "Load conversations error" << failureTextOf(e);
        failure = shownFailureTextOf(e, kLoadFailedText);
    }
    if (!self) co_return;
    if (!failure) keepChangesMadeDuringFetch(list);
    if (--m_fetchesRunning == 0) {
        m_changedDuringFetch.clear();
        m_removedDuringFetch.clear();
    }
    if (failure) {
        if (visible) {
            ConversationListState::Changes failed;
            failed.isLoading = false;
            // The cached list may have come in meanwhile: it stays on screen, with no error view
            // over it.
            if (m_state.conversations.isEmpty()) failed.error = *failure;
            publish(std::move(failed));
        }
        co_return;
    }
    m_persisting = true;
    m_loadedFromServer = true;
    ConversationListState::Changes loaded;
    loaded.isLoading = false;
    loaded.conversations = std::move(list);
    publish(std::move(loaded));
}

void ConversationListVM::noteChangedDuringFetch(const QString& id) {
    if (m_fetchesRunning == 0) return;
    m_changedDuringFetch.insert(id);
    m_removedDuringFetch.remove(id);
}

void ConversationListVM::keepChangesMadeDuringFetch(QList<ConversationDto>& fetched) const {
    if (m_changedDuringFetch.isEmpty() && m_removedDuringFetch.isEmpty()) return;
    fetched.removeIf([&](const ConversationDto& c) { return m_removedDuringFetch.contains(c.id); });
    // Walked from the back so that the newest local change ends up first.
    for (auto it = m_state.conversations.crbegin(); it != m_state.conversations.crend(); ++it) {
        const ConversationDto& mine = *it;
        if (!m_changedDuringFetch.contains(mine.id)) continue;
        const auto at = std::find_if(fetched.begin(), fetched.end(),
                                     [&](const ConversationDto& c) { return c.id == mine.id; });
        if (at == fetched.end()) {
            fetched.prepend(mine);
            continue;
        }
        const bool newerHere =
            mine.lastMessage &&
            (!at->lastMessage || mine.lastMessage->sentAt > at->lastMessage->sentAt);
        if (!newerHere) continue;
        ConversationDto merged = *at;
        merged.lastMessage = mine.lastMessage;
        merged.unreadCount = mine.unreadCount;
        fetched.erase(at);
        fetched.prepend(std::move(merged));
    }
}

void ConversationListVM::search(const QString& text) {
    ConversationListState::Changes changes;
    changes.searchText = text;
    publish(std::move(changes));
}

void ConversationListVM::openConversation(const QString& id) {
    if (m_openId != id) {
        m_openId = id;
        Q_EMIT openConversationChanged();
    }
    markRead(id);
}

void ConversationListVM::closeConversation(const QString& id) {
    if (m_openId != id || id.isEmpty()) return;
    m_openId.clear();
    Q_EMIT openConversationChanged();
}

void ConversationListVM::markRead(const QString& id) {
    const int i = indexOf(id);
    if (i < 0 || m_state.conversations[i].unreadCount == 0) return;
    m_lastCleared = {id, m_state.conversations[i].unreadCount};
    updateConversation(id, [](ConversationDto& c) { c.unreadCount = 0; });
}

int ConversationListVM::unreadBeforeOpening(const QString& id) {
    const int cleared = m_lastCleared.first == id ? std::exchange(m_lastCleared, {}).second : 0;
    const int i = indexOf(id);
    if (i >= 0 && m_state.conversations[i].unreadCount > 0)
        return m_state.conversations[i].unreadCount;
    return cleared;
}

void ConversationListVM::onMessageReceived(const MessageDto& message) {
    const int i = indexOf(message.conversationId);
    if (i < 0) {
        loadConversations(true);
        return;
    }
    noteChangedDuringFetch(message.conversationId);
    QList<ConversationDto>& list = m_state.conversations;
    const Placement before = placementOf(list[i]);
    list.move(i, 0);
    if (i < m_foldedNames.size()) m_foldedNames.move(i, 0);
    ConversationDto& c = list.first();
    c.lastMessage = message;
    const bool own = m_session && message.senderId == m_session->userId();
    if (!own && message.type != MessageType::System && c.id != m_openId) ++c.unreadCount;
    m_state.error.reset();
    rowMovedToFront(before);
    announce();
}

void ConversationListVM::onMessageDeleted(const QString& conversationId, const QString& messageId) {
    const int i = indexOf(conversationId);
    if (i < 0) return;
    const auto& last = m_state.conversations[i].lastMessage;
    if (!last || last->id != messageId) return;
    updateConversation(conversationId,
                       [](ConversationDto& c) { c.lastMessage = c.lastMessage->asDeleted(); });
}

// The row's preview follows an edit of its last message.
void ConversationListVM::onMessageEdited(const MessageDto& message) {
    const int i = indexOf(message.conversationId);
    if (i < 0) return;
    const auto& last = m_state.conversations[i].lastMessage;
    if (!last || last->id != message.id || last->isDeleted) return;
    updateConversation(message.conversationId, [&message](ConversationDto& c) {
        MessageDto edited = *c.lastMessage;
        edited.content = message.content;
        edited.isEdited = true;
        c.lastMessage = edited;
    });
}

void ConversationListVM::addOrUpdateConversation(const ConversationDto& conversation) {
    noteChangedDuringFetch(conversation.id);
    const int i = indexOf(conversation.id);
    if (i < 0) {
        m_state.conversations.prepend(conversation);
        if (!m_foldedNames.isEmpty())
            m_foldedNames.prepend(search_text::foldForSearch(conversation.name));
        m_state.error.reset();
        rowMovedToFront(Placement{});
        announce();
        return;
    }
    updateConversation(conversation.id, [&conversation](ConversationDto& old) {
        ConversationDto next = conversation;
        next.unreadCount = old.unreadCount;
        next.isPinned = old.isPinned;
        if (!next.lastMessage) next.lastMessage = old.lastMessage;
        if (!next.muteEndsAt) next.muteEndsAt = old.muteEndsAt;
        old = std::move(next);
    });
}

void ConversationListVM::onLockChanged(const QString& conversationId, bool locked) {
    updateConversation(conversationId, [locked](ConversationDto& c) { c.isLocked = locked; });
}

void ConversationListVM::removeConversation(const QString& id) {
    if (m_fetchesRunning > 0) {
        m_changedDuringFetch.remove(id);
        m_removedDuringFetch.insert(id);
    }
    const int i = indexOf(id);
    if (i >= 0) {
        m_state.conversations.removeAt(i);
        if (i < m_foldedNames.size()) m_foldedNames.removeAt(i);
        m_state.error.reset();
        refilter(true);
        announce();
    }
    m_messages.removeConversation(id);
}

QCoro::Task<void> ConversationListVM::deleteConversation(QString id) {
    QPointer<ConversationListVM> self(this);
    co_await m_api.hideConversation(id);
    if (self) removeConversation(id);
}

QCoro::Task<void> ConversationListVM::muteConversation(QString id, std::optional<QDateTime> until) {
    QPointer<ConversationListVM> self(this);
    co_await m_api.muteConversation(id, until);
    if (self) updateConversation(id, [until](ConversationDto& c) { c.muteEndsAt = until; });
}

QCoro::Task<void> ConversationListVM::pinConversation(QString id, bool pinned) {
    QPointer<ConversationListVM> self(this);
    co_await m_api.pinConversation(id, pinned);
    if (self) updateConversation(id, [pinned](ConversationDto& c) { c.isPinned = pinned; });
}

QCoro::Task<ConversationDto> ConversationListVM::joinSourceConversation(QString sourceType,
                                                                        QString sourceCode) {
    QPointer<ConversationListVM> self(this);
    const QString id = co_await m_api.joinSourceConversation(sourceType, sourceCode);
    if (!self) throw ApiException(QString::fromUtf8("Không tải được nhóm trao đổi"));
    std::optional<ConversationDto> found = find(id);
    if (!found) {
        co_await loadConversations(true);
        if (self) found = find(id);
    }
    if (!found) throw ApiException(QString::fromUtf8("Không tải được nhóm trao đổi"));
    co_return *found;
}

QCoro::Task<std::optional<ConversationDto>> ConversationListVM::openDirectConversation(
    QString userId) {
    QPointer<ConversationListVM> self(this);
    std::optional<ConversationDto> c = co_await m_hub->openDirectConversation(userId);
    if (self && c) addOrUpdateConversation(*c);
    co_return c;
}

QCoro::Task<std::optional<ConversationDto>> ConversationListVM::createGroup(QString name,
                                                                            QStringList memberIds) {
    QPointer<ConversationListVM> self(this);
    std::optional<ConversationDto> c = co_await m_hub->createGroup(name, memberIds);
    if (c && c->id.isEmpty()) c.reset();  // a reply without an id is no group
    if (self && c) addOrUpdateConversation(*c);
    co_return c;
}

QCoro::Task<bool> ConversationListVM::renameGroup(QString id, QString name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) co_return false;
    const bool ok = co_await m_hub->renameGroup(id, trimmed);
    co_return ok;
}

QCoro::Task<bool> ConversationListVM::leaveGroup(QString id) {
    QPointer<ConversationListVM> self(this);
    const bool ok = co_await m_hub->leaveGroup(id);
    if (ok && self) removeConversation(id);
    co_return ok;
}

QCoro::Task<bool> ConversationListVM::deleteGroup(QString id) {
    QPointer<ConversationListVM> self(this);
    const bool ok = co_await m_hub->deleteGroup(id);
    if (ok && self) removeConversation(id);
    co_return ok;
}

QCoro::Task<bool> ConversationListVM::removeMember(QString id, QString userId) {
    const bool ok = co_await m_hub->removeMemberFromGroup(id, userId);
    co_return ok;
}

QCoro::Task<bool> ConversationListVM::grantAdmin(QString id, QString userId) {
    const bool ok = co_await m_hub->setGroupAdmin(id, userId);
    co_return ok;
}

QCoro::Task<bool> ConversationListVM::revokeAdmin(QString id, QString userId) {
    const bool ok = co_await m_hub->removeGroupAdmin(id, userId);
    co_return ok;
}

QCoro::Task<bool> ConversationListVM::transferFounder(QString id, QString userId) {
    const bool ok = co_await m_hub->transferGroupFounder(id, userId);
    co_return ok;
}

QCoro::Task<bool> ConversationListVM::setClosed(QString id, bool closed) {
    const bool ok = closed ? co_await m_hub->closeGroup(id) : co_await m_hub->reopenGroup(id);
    co_return ok;
}

int ConversationListVM::unreadTotalOf(int type) const {
    const QDateTime now = QDateTime::currentDateTime();
    int total = 0;
    for (const ConversationDto& c : m_state.conversations) {
        if ((type < 0 || int(c.type) == type) && !c.isMuted(now)) total += c.unreadCount;
    }
    return total;
}

QCoro::Task<QVariantMap> ConversationListVM::answer(std::function<QCoro::Task<QVariant>()> call) {
    QVariantMap out;
    try {
        const QVariant value = co_await call();
        out.insert(QStringLiteral("ok"), true);
        out.insert(QStringLiteral("conversation"), value);
    } catch (const std::exception& e) {
        out.insert(QStringLiteral("ok"), false);
        const QString text = failureTextOf(e);
        out.insert(QStringLiteral("error"),
                   dynamic_cast<const ApiException*>(&e) ? text : QStringLiteral("Lỗi: ") + text);
    }
    co_return out;
}

QCoro::QmlTask ConversationListVM::pin(const QString& id, bool pinned) {
    return answer([this, id, pinned]() -> QCoro::Task<QVariant> {
        co_await pinConversation(id, pinned);
        co_return QVariant();
    });
}

QCoro::QmlTask ConversationListVM::mute(const QString& id, const QVariant& until) {
    std::optional<QDateTime> end;
    if (until.isValid() && !until.isNull()) end = until.toDateTime();
    return answer([this, id, end]() -> QCoro::Task<QVariant> {
        co_await muteConversation(id, end);
        co_return QVariant();
    });
}

QCoro::QmlTask ConversationListVM::hide(const QString& id) {
    return answer([this, id]() -> QCoro::Task<QVariant> {
        co_await deleteConversation(id);
        co_return QVariant();
    });
}

QCoro::QmlTask ConversationListVM::join(const QString& sourceType, const QString& sourceCode) {
    return answer([this, sourceType, sourceCode]() -> QCoro::Task<QVariant> {
        const ConversationDto c = co_await joinSourceConversation(sourceType, sourceCode);
        co_return QVariant::fromValue(c);
    });
}

QCoro::QmlTask ConversationListVM::create(const QString& name, const QStringList& memberIds) {
    return answer([this, name, memberIds]() -> QCoro::Task<QVariant> {
        const std::optional<ConversationDto> c = co_await createGroup(name, memberIds);
        // A reply without an id is no group.
        if (!c || c->id.isEmpty())
            throw ApiException(QString::fromUtf8("Không tạo được nhóm, vui lòng thử lại"));
        co_return QVariant::fromValue(*c);
    });
}

QCoro::QmlTask ConversationListVM::openDirect(const QString& userId) {
    return answer([this, userId]() -> QCoro::Task<QVariant> {
        const std::optional<ConversationDto> c = co_await openDirectConversation(userId);
        if (!c) throw ApiException(QString::fromUtf8("Không mở được hội thoại, vui lòng thử lại"));
        co_return QVariant::fromValue(*c);
    });
}

QVariantList ConversationListVM::recentDirectConversations() const {
    QList<ConversationDto> direct;
    for (const ConversationDto& c : m_state.conversations) {
        if (c.type == ConversationType::Direct && c.lastMessage) direct.append(c);
    }
    std::stable_sort(direct.begin(), direct.end(),
                     [](const ConversationDto& a, const ConversationDto& b) {
                         return a.lastMessage->sentAt > b.lastMessage->sentAt;
                     });
    QVariantList out;
    for (const ConversationDto& c : direct) out.append(QVariant::fromValue(c));
    return out;
}
