#include "viewmodels/chat_vm.h"

#include <QCoro/QCoroSignal>
#include <QSet>
#include <QUrl>

#include "models/qml_values.h"
#include "repositories/message_repository.h"
#include "services/api_exception.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "utils/log_categories.h"
#include "utils/search_text.h"
#include "viewmodels/conversation_list_vm.h"
#include "viewmodels/failure_text.h"
#include "viewmodels/outbox_vm.h"

ChatVM::ChatVM(QString conversationId, AppSession& session, ApiService& api, SignalRService& hub,
               MessageRepository& messages, ConversationListVM& conversations, OutboxVM* outbox,
               QObject* parent)
    : QObject(parent),
      m_id(std::move(conversationId)),
      m_session(&session),
      m_api(api),
      m_hub(&hub),
      m_messages(messages),
      m_list(&conversations),
      m_outbox(outbox) {
    m_model.setCurrentUserId(session.userId());
    m_upload = [api = &api](QString id, UploadSource source, ApiService::UploadProgress progress) {
        return api->uploadFile(std::move(id), std::move(source), std::move(progress));
    };
    m_typingTimer.setSingleShot(true);
    m_typingTimer.setInterval(kTypingStopMs);
    connect(&m_typingTimer, &QTimer::timeout, this, &ChatVM::endTyping);
    m_catchUpRetry.setSingleShot(true);
    m_catchUpRetry.setInterval(kCatchUpRetryMs);
    connect(&m_catchUpRetry, &QTimer::timeout, this, [this] {
        if (m_hub && m_hub->isConnected()) catchUp();
    });
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(kSearchDebounceMs);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] { runSearch(m_latestSearchInput); });

    m_subscriptions
        << connect(&hub, &SignalRService::messageReceived, this, &ChatVM::onMessageReceived)
        << connect(&hub, &SignalRService::messageEdited, this, &ChatVM::onMessageEdited)
        << connect(&hub, &SignalRService::messageDeleted, this, &ChatVM::onMessageDeleted)
        << connect(&hub, &SignalRService::pinnedMessagesChanged, this,
                   &ChatVM::onPinnedMessagesChanged)
        << connect(&hub, &SignalRService::reactionUpdated, this, &ChatVM::onReactionUpdated)
        << connect(&hub, &SignalRService::pollUpdated, this, &ChatVM::onPollUpdated)
        << connect(&hub, &SignalRService::userTyping, this,
                   [this](const TypingEvent& e) {
                       if (e.conversationId != m_id) return;
                       publish({.typingText = e.name + kTypingSuffix, .error = m_state.error});
                   })
        << connect(&hub, &SignalRService::userStoppedTyping, this,
                   [this](const TypingEvent& e) {
                       if (e.conversationId != m_id) return;
                       publish({.typingText = QString(), .error = m_state.error});
                   })
        << connect(&hub, &SignalRService::reconnected, this, [this] { catchUp(); })
        << connect(&hub, &SignalRService::connectionChanged, this,
                   [this](bool up) {
                       if (!up && !m_gapAfter) m_gapAfter = newestConfirmedTime();
                       if (up && std::exchange(m_readMarkPending, false)) markRead();
                   })
        << connect(&hub, &SignalRService::conversationLockChanged, this, &ChatVM::onLockChanged)
        << connect(&conversations, &ConversationListVM::stateChanged, this, &ChatVM::onListChanged);
    if (outbox)
        m_subscriptions << connect(outbox, &OutboxVM::itemsChanged, this, &ChatVM::mergeOutbox);

    m_state.conversation = conversations.find(m_id);
    m_unreadAtOpen = conversations.unreadBeforeOpening(m_id);
    if (m_state.conversation) startCachedRead();
    QTimer::singleShot(0, this, [this] { open(); });
}

ChatVM::~ChatVM() {
    for (const auto& c : std::as_const(m_subscriptions)) disconnect(c);
    m_typingTimer.stop();
    m_searchTimer.stop();
    m_catchUpRetry.stop();
    // Other members would otherwise go on seeing the user type after the chat is closed.
    if (m_typingAnnounced && m_hub) m_hub->stopTyping(m_id);
    if (m_list) m_list->closeConversation(m_id);
}

namespace {
// Tells whether the rows from the given position on hold a message of the user, so publish() can
// skip the search for the last own message when they don't.
bool hasOwnFrom(const QList<MessageDto>& list, qsizetype from, const QString& me) {
    for (qsizetype i = from; i < list.size(); ++i) {
        if (list[i].senderId == me) return true;
    }
    return false;
}
}  // namespace

// Applies a change in a fixed order: compare the old rows, replace the state, update the model,
// then emit. The caller promises that the first unchangedHead messages are the same before and
// after; a number too high would leave stale rows in the model and wrong id counts.
void ChatVM::publish(ChatState::Changes changes, qsizetype unchangedHead) {
    const bool messagesChanged = changes.messages.has_value();
    // The model still holds the messages shown before this change. Only the rows after the
    // unchanged head can hold a different last own message.
    std::optional<std::optional<MessageDto>> ownBefore;
    if (messagesChanged) {
        // The old list is read from the model because the caller may already have moved it out of
        // m_state. It is a reference, so the comparison must be done before setRows().
        const QList<MessageDto>& shown = m_model.rows();
        account(shown, *changes.messages, unchangedHead);
        const QString me = userId();
        if (hasOwnFrom(shown, unchangedHead, me) ||
            hasOwnFrom(*changes.messages, unchangedHead, me)) {
            // A temporary state lends its lastOwnMessage() to the old rows, so both sides are
            // judged by the same rule.
            ChatState shownState;
            shownState.messages = shown;
            ownBefore = shownState.lastOwnMessage(me);
        }
    }
    // The new state is in place before the model signals its change, so slots on the model read
    // matching messages from state().
    ChatState before = std::exchange(m_state, m_state.copyWith(std::move(changes)));
    if (messagesChanged) m_model.setRows(m_state.messages, unchangedHead);
    if (ownBefore && *ownBefore != m_state.lastOwnMessage(userId())) Q_EMIT lastOwnMessageChanged();
    announce(before);
}

// Emits a signal for each group of fields that differs. The messages are left out of the
// comparison: the old state's list may be empty because a handler moved it out, and the model
// reports row changes itself.
void ChatVM::announce(const ChatState& before) {
    const ChatState& now = m_state;
    if (before.conversation != now.conversation) Q_EMIT conversationChanged();
    if (before.messageText != now.messageText) Q_EMIT messageTextChanged();
    if (before.typingText != now.typingText) Q_EMIT typingTextChanged();
    if (before.isLoading != now.isLoading || before.isLoadingOlder != now.isLoadingOlder ||
        before.hasMore != now.hasMore || before.error != now.error)
        Q_EMIT loadingChanged();
    if (before.replyingTo != now.replyingTo || before.editing != now.editing) Q_EMIT replyChanged();
    if (before.uploadProgress != now.uploadProgress) Q_EMIT uploadProgressChanged();
    // Compares storage, not content. A change without pendingFiles copies the list, which shares
    // its data, while a newly built list counts as changed even if its entries are equal.
    if (!before.pendingFiles.isSharedWith(now.pendingFiles)) Q_EMIT pendingFilesChanged();
    if (before.pinnedMessages != now.pinnedMessages) Q_EMIT pinnedMessagesChanged();
    if (before.isSearching != now.isSearching || before.searchQuery != now.searchQuery ||
        before.searchResults != now.searchResults ||
        before.searchCurrentIndex != now.searchCurrentIndex)
        Q_EMIT searchChanged();
    Q_EMIT stateChanged();
}

// Keeps m_shownIds and m_optimisticShown in step with the rows without walking the unchanged head.
// The ids are counted, not just stored: one that occurs twice stays known after one of the two
// rows goes.
void ChatVM::account(const QList<MessageDto>& before, const QList<MessageDto>& after,
                     qsizetype from) {
    const auto count = [this](const MessageDto& m, int delta) {
        auto it = m_shownIds.find(m.id);
        if (it == m_shownIds.end()) it = m_shownIds.insert(m.id, 0);
        if ((*it += delta) <= 0) m_shownIds.erase(it);
        if (m.sendStatus) m_optimisticShown += delta;
    };
    // Removals come first, so a row present on both sides drops to 0, is erased and then comes
    // back with 1.
    for (qsizetype i = from; i < before.size(); ++i) count(before[i], -1);
    for (qsizetype i = from; i < after.size(); ++i) count(after[i], +1);
}

QString ChatVM::userId() const {
    return m_session ? m_session->userId() : QString();
}

// An unknown conversation can't be sent to, just like a locked one.
bool ChatVM::canSend() const {
    return m_state.conversation && !m_state.conversation->isLocked;
}

int ChatVM::indexOf(const QString& messageId) const {
    const QList<MessageDto>& list = m_state.messages;
    // Searches from the newest end, so events about recent messages need few steps.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list[i].id == messageId) return int(i);
    }
    return -1;
}

std::optional<MessageDto> ChatVM::lastOwnMessage() const {
    return m_state.lastOwnMessage(userId());
}

// ---- Loading ------------------------------------------------------------------------------

QCoro::Task<void> ChatVM::open() {
    QPointer self(this);
    if (!m_state.conversation) {
        // Without a record of the conversation nothing is loaded: the chat ends its loading state
        // with the not-found text.
        publish({.isLoading = false, .error = kNotFoundText});
        co_return;
    }
    if (m_list) m_list->openConversation(m_id);
    // A QCoro task starts running when it is called, so both loads are under way before the first
    // wait.
    QCoro::Task<void> messages = loadMessages();
    QCoro::Task<void> pinned = loadPinned();
    co_await std::move(messages);
    co_await std::move(pinned);
    if (!self) co_return;
    // Hands on the text that a failed message load may have left, which this change would
    // otherwise clear.
    publish({.isLoading = false, .error = m_state.error});
    co_await placeUnreadDivider();
}

void ChatVM::startCachedRead() {
    m_cachedRead = std::make_shared<SharedFlight<bool>>();
    readCached(m_cachedRead);
}

QCoro::Task<void> ChatVM::readCached(std::shared_ptr<SharedFlight<bool>> done) {
    QPointer self(this);
    const QString id = m_id;
    QCoro::Task<QList<MessageDto>> read = m_messages.cachedLatest(id);
    QList<MessageDto> cached = co_await std::move(read);
    if (self && !cached.isEmpty() && m_state.messages.isEmpty()) {
        publish({.messages = std::move(cached), .isLoading = false});
        mergeOutbox();
    }
    done->finish(true);
}

QCoro::Task<void> ChatVM::loadMessages() {
    QPointer self(this);
    const QString id = m_id;
    if (!m_cachedRead) startCachedRead();
    auto cachedRead = m_cachedRead;
    co_await SharedFlight<bool>::wait(cachedRead);
    if (!self) co_return;
    m_fetchingLatest = true;
    m_arrivedWhileFetching.clear();
    std::optional<QString> failure;
    QList<MessageDto> page;
    try {
        page = co_await m_messages.fetchLatest(id);
    } catch (const std::exception& e) {
        qCWarning(lcChat) << "Load messages error" << failureTextOf(e);
        failure = shownFailureTextOf(e, kLoadFailedText);
    }
    if (!self) co_return;
    m_fetchingLatest = false;
    if (failure) {
        if (m_state.messages.isEmpty()) {
            publish({.error = *failure});
            // What waits in the outbox shows as sending even with nothing else to show.
            mergeOutbox();
        }
        co_return;
    }
    const bool full = page.size() == MessageRepository::kPageSize;
    page.append(arrivedSince(page));
    publish({.messages = std::move(page), .hasMore = full});
    mergeOutbox();
    if (m_state.isSearching && !m_state.searchQuery.trimmed().isEmpty())
        runSearch(m_state.searchQuery);
    markRead();
}

QCoro::Task<void> ChatVM::loadPinned() {
    QPointer self(this);
    const QString id = m_id;
    // Stays empty after a failure, which keeps the pins shown. An empty list from the server is a
    // real answer and clears them.
    std::optional<QList<MessageDto>> pinned;
    try {
        QList<MessageDto> list = co_await m_api.getPinnedMessages(id);
        pinned = std::move(list);
    } catch (const std::exception& e) {
        qCWarning(lcChat) << "Load pinned messages error" << failureTextOf(e);
    }
    if (!self || !pinned) co_return;
    // Runs beside the message load: its failure text must stay.
    publish({.error = m_state.error, .pinnedMessages = std::move(*pinned)});
}

void ChatVM::markRead() {
    if (!m_hub) return;
    // A call while the hub is down is dropped: it goes out once the hub connects.
    if (!m_hub->isConnected()) {
        // Several marks held back while the hub is down become one when it connects.
        m_readMarkPending = true;
        return;
    }
    m_readMarkPending = false;
    m_hub->markRead(m_id);
}

QList<MessageDto> ChatVM::arrivedSince(const QList<MessageDto>& page) {
    // What came in live while the page was on its way is newer than it: kept after it.
    const QSet<QString> arrived = std::exchange(m_arrivedWhileFetching, {});
    QList<MessageDto> out;
    if (arrived.isEmpty()) return out;
    QSet<QString> pageIds;
    for (const MessageDto& m : page) pageIds.insert(m.id);
    for (const MessageDto& m : std::as_const(m_state.messages)) {
        // Leaves out messages the page already holds, and unconfirmed ones, which the callers
        // handle separately.
        if (!m.sendStatus && arrived.contains(m.id) && !pageIds.contains(m.id)) out.append(m);
    }
    return out;
}

// Unconfirmed messages are skipped because their place and time don't show how far the server's
// history has been received.
std::optional<QDateTime> ChatVM::newestConfirmedTime() const {
    for (qsizetype i = m_state.messages.size() - 1; i >= 0; --i)
        if (!m_state.messages[i].sendStatus) return m_state.messages[i].sentAt;
    return std::nullopt;
}

// Fetches the latest messages back to the last known gapless point. Answers nullopt if that can't
// be done from the server, and lets exceptions of the fetches pass to catchUp().
QCoro::Task<std::optional<QList<MessageDto>>> ChatVM::fetchMissed(QString id) {
    QPointer self(this);
    // The newest message known to have nothing missing before it: the one shown when the
    // connection went down. Live messages shown since say nothing about what came between.
    const std::optional<QDateTime> anchor = m_gapAfter ? m_gapAfter : newestConfirmedTime();
    QList<MessageDto> fresh = co_await m_messages.fetchLatest(id);
    if (!self) co_return std::nullopt;
    // A full page that does not reach back to it may leave out what came between: page back
    // until the pages reach it (or the history ends).
    bool more =
        anchor && fresh.size() == MessageRepository::kPageSize && fresh.first().sentAt > *anchor;
    // With an anchor at 10:00 and a full page starting at 10:40, the messages before 10:40 are
    // fetched. If that page starts at 9:50 it covers the gap and the loop ends. A page limit
    // bounds the loop even for a long absence.
    for (int pages = 0; more && pages < kCatchUpPages; ++pages) {
        const QDateTime before = fresh.first().sentAt;
        OlderMessages page = co_await m_messages.fetchOlder(id, before, true, true);
        // A page that did not come from the server may have the same gap, so it can't close this
        // one.
        if (!self || !page.fromServer) co_return std::nullopt;
        // Decided before the newer messages are appended, while the size is still that of one
        // page. The size test also protects first() from an empty page.
        more = page.messages.size() == MessageRepository::kPageSize &&
               page.messages.first().sentAt > *anchor;
        page.messages.append(fresh);
        fresh = std::move(page.messages);
    }
    co_return fresh;
}

QCoro::Task<void> ChatVM::catchUp() {
    if (m_catchingUp) {
        // One catch-up runs at a time. A further call leaves a note, and the running one starts
        // over when its fetch returns.
        m_catchUpAgain = true;
        co_return;
    }
    QPointer self(this);
    const QString id = m_id;
    m_catchUpRetry.stop();
    // Pins may have changed during the gap as well. This load runs on its own and handles its own
    // failure.
    loadPinned();
    m_cacheExhausted = false;
    m_fetchingLatest = true;
    m_arrivedWhileFetching.clear();
    m_catchingUp = true;
    std::optional<QList<MessageDto>> missed;
    QString failure;
    try {
        missed = co_await fetchMissed(id);
        if (!missed) failure = QStringLiteral("older messages unavailable");
    } catch (const std::exception& e) {
        failure = failureTextOf(e);
    }
    if (!self) co_return;
    m_fetchingLatest = false;
    m_catchingUp = false;
    if (std::exchange(m_catchUpAgain, false)) {
        // The fetched pages may predate the later reconnection, so they are dropped. m_catchingUp
        // is already false here; otherwise this call would merely leave another note.
        catchUp();
        co_return;
    }
    if (!missed) {
        // Messages sent meanwhile would stay missing until the next reconnection: try again.
        qCWarning(lcChat) << "Reload messages after reconnect error" << failure;
        if (m_hub && m_hub->isConnected()) m_catchUpRetry.start();
        co_return;
    }
    // If the connection dropped again during the fetch, the gap stays open and the next catch-up
    // starts from the same point.
    if (m_hub && m_hub->isConnected()) m_gapAfter.reset();
    QList<MessageDto> fresh = std::move(*missed);
    if (fresh.isEmpty()) co_return;

    // Splits the shown list around the fetched part: with fresh messages from 9:30 on, a confirmed
    // one from 9:00 is kept in front, while those from 9:30 on are taken from the fetch instead.
    const QDateTime oldestFresh = fresh.first().sentAt;
    QList<MessageDto> older;
    QList<MessageDto> optimistic;
    for (const MessageDto& m : std::as_const(m_state.messages)) {
        if (m.sendStatus)
            optimistic.append(m);
        else if (m.sentAt < oldestFresh)
            older.append(m);
    }
    // Live arrivals must be added before the search for twins below, so that their unconfirmed
    // copies are removed too.
    fresh.append(arrivedSince(fresh));
    for (const MessageDto& m : std::as_const(fresh)) {
        // An unconfirmed message whose confirmed copy is among the fetched ones would otherwise
        // show twice.
        const int twin = _sentLocalIndex(optimistic, m);
        if (twin >= 0) optimistic.removeAt(twin);
    }
    QList<MessageDto> next = std::move(older);
    next.append(fresh);
    // Unconfirmed messages stay at the end, where the state's order expects them.
    next.append(optimistic);
    publish({.messages = std::move(next)});
    mergeOutbox();
    if (m_state.isSearching && !m_state.searchQuery.trimmed().isEmpty())
        runSearch(m_state.searchQuery);
    markRead();
}

// Puts one older page in front of the list and answers how many messages that added. A 0 covers a
// refused call, a failure and a page that brought nothing new.
QCoro::Task<int> ChatVM::loadOlderMessages() {
    // Another load in progress could change the first message, from which the page is counted
    // back, so calls do not overlap.
    if (m_state.isLoading || m_state.isLoadingOlder || m_fetchingLatest || m_offlinePageInFlight ||
        !m_state.hasMore || m_state.messages.isEmpty())
        co_return 0;
    const bool online = m_hub && m_hub->isConnected();
    if (!online && m_cacheExhausted) co_return 0;
    // An offline page shows no loading state, but it still needs a flag of its own to keep a
    // second call out.
    if (online)
        publish({.isLoadingOlder = true});
    else
        m_offlinePageInFlight = true;

    QPointer self(this);
    const QString id = m_id;
    const QDateTime before = m_state.messages.first().sentAt;
    // Past this length of the list, older pages are no longer asked to be saved.
    const bool save = m_state.messages.size() < kSaveOlderBelow;
    OlderMessages page;
    try {
        page = co_await m_messages.fetchOlder(id, before, save, online);
    } catch (const std::exception& e) {
        // Goes on with a page without messages, so the loading flags below are still put back.
        qCWarning(lcChat) << "Load older messages error" << e.what();
    }
    if (!self) co_return 0;
    m_offlinePageInFlight = false;
    // A short page from the cache means it holds nothing older. Further offline calls stop early
    // until catchUp() clears the mark.
    if (!page.fromServer && page.messages.size() < MessageRepository::kPageSize)
        m_cacheExhausted = true;

    QSet<QString> pageIds;
    for (const MessageDto& m : std::as_const(page.messages)) pageIds.insert(m.id);
    // Removes what is already shown from the ids, since a page can overlap the list.
    for (const MessageDto& m : std::as_const(m_state.messages)) pageIds.remove(m.id);
    QList<MessageDto> front;
    for (const MessageDto& m : std::as_const(page.messages)) {
        // remove() succeeds once per id, so a message repeated within the page is added a single
        // time.
        if (pageIds.remove(m.id)) front.append(m);
    }
    const int added = int(front.size());

    ChatState::Changes changes;
    if (added > 0) {
        front.append(std::exchange(m_state.messages, {}));
        changes.messages = std::move(front);
        QList<int> results = m_state.searchResults;
        // Matches are positions in the list: with 20 messages put in front, match 4 becomes 24.
        // The current index counts within the results and stays valid.
        for (int& r : results) r += added;
        changes.searchResults = std::move(results);
    }
    // A cached page says nothing about the server's history, so hasMore keeps its value.
    changes.hasMore =
        page.fromServer ? page.messages.size() == MessageRepository::kPageSize : m_state.hasMore;
    changes.isLoadingOlder = false;
    publish(std::move(changes));
    co_return added;
}

QCoro::Task<int> ChatVM::findMessageIndex(QString messageId) {
    QPointer self(this);
    for (int page = 0; page < kFindMessagePages; ++page) {
        const int i = indexOf(messageId);
        if (i >= 0 || !m_state.hasMore) co_return i;
        // A page already on its way (the list scrolled near its top) is waited for: asking
        // for another then does nothing, and the search would give up early.
        while (m_state.isLoading || m_state.isLoadingOlder) {
            co_await qCoro(this, &ChatVM::stateChanged);
            if (!self) co_return -1;
        }
        if (indexOf(messageId) >= 0) continue;
        co_await loadOlderMessages();
        if (!self) co_return -1;
    }
    co_return indexOf(messageId);
}

QCoro::QmlTask ChatVM::locateMessage(const QString& messageId) {
    return findMessageIndex(messageId);
}

// ---- Outbox and echoes --------------------------------------------------------------------

void ChatVM::mergeOutbox() {
    if (!m_outbox || !m_session) return;
    QList<const OutboxItem*> mine;
    QHash<QString, const OutboxItem*> byClient;
    for (const OutboxItem& item : m_outbox->items()) {
        if (item.conversationId != m_id) continue;
        mine.append(&item);
        byClient.insert(item.clientId, &item);
    }
    // Without items of this conversation no optimistic message can change or appear.
    if (mine.isEmpty()) return;

    QSet<QString> confirmed;
    QSet<QString> shown;
    QList<std::pair<int, MessageDto>> replaced;
    const QList<MessageDto>& list = m_state.messages;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const MessageDto& m = list[i];
        if (!m.clientId) continue;
        if (!m.sendStatus) {
            // A confirmed copy settles the matter for its client id, even if the outbox still
            // holds the item.
            confirmed.insert(*m.clientId);
            continue;
        }
        const OutboxItem* item = byClient.value(*m.clientId);
        if (!item) continue;
        shown.insert(item->clientId);
        const bool failed = *m.sendStatus == MessageSendStatus::Failed;
        // Rows are rebuilt just when the failed state differs, for instance a message shown as
        // sending whose item has failed, or one that is being retried.
        if (failed != item->failed) replaced.append({int(i), item->toMessage(*m_session)});
    }
    QList<MessageDto> appended;
    for (const OutboxItem* item : std::as_const(mine)) {
        // Neither shown nor confirmed means the list doesn't know the item yet. Without the second
        // test a message already confirmed would appear again.
        if (!shown.contains(item->clientId) && !confirmed.contains(item->clientId))
            appended.append(item->toMessage(*m_session));
    }
    if (replaced.isEmpty() && appended.isEmpty()) return;
    // The replaced rows were collected in ascending order, so the first one bounds the unchanged
    // head. Worked out before the next line, which empties the list that this reference points to.
    const qsizetype unchanged = replaced.isEmpty() ? list.size() : replaced.first().first;
    QList<MessageDto> next = std::exchange(m_state.messages, {});
    for (const auto& [i, m] : std::as_const(replaced)) next[i] = m;
    next.append(appended);
    // A first load's failure still stands beside the queued messages.
    publish({.messages = std::move(next), .error = m_state.error}, unchanged);
}

// Finds the unconfirmed copy of a message from the server, or -1. A client id identifies it
// exactly. Without one, an unconfirmed text still being sent with the same content is taken.
int ChatVM::_sentLocalIndex(const QList<MessageDto>& list, const MessageDto& message) const {
    if (message.senderId != userId()) return -1;
    if (message.clientId) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i].sendStatus && list[i].clientId == message.clientId) return int(i);
        }
        return -1;
    }
    if (message.type != MessageType::Text) return -1;
    // The search starts at the oldest: if "ok" was sent twice, the first confirmation settles the
    // first copy and the second one the other.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const MessageDto& m = list[i];
        if (m.sendStatus == MessageSendStatus::Sending && m.content == message.content)
            return int(i);
    }
    return -1;
}

QList<MessageDto> ChatVM::_withoutSentLocal(QList<MessageDto> list,
                                            const MessageDto& message) const {
    const int i = _sentLocalIndex(list, message);
    if (i >= 0) list.removeAt(i);
    return list;
}

// Adjusts the search after the message at this position leaves the list. With results 2, 5, 9 and
// the second one current, removing message 2 gives 4, 8 with the first one current, which is still
// the same message.
void ChatVM::removeFromSearch(int index, ChatState::Changes& changes) const {
    const QList<int>& results = m_state.searchResults;
    // Results ascend, so if the last one lies before the removed message, nothing shifts and the
    // change stays without search fields.
    if (results.isEmpty() || results.last() < index) return;
    QList<int> next;
    next.reserve(results.size());
    int position = m_state.searchCurrentIndex;
    for (qsizetype k = 0; k < results.size(); ++k) {
        if (results[k] == index) {
            if (k < m_state.searchCurrentIndex) --position;
            continue;
        }
        next.append(results[k] > index ? results[k] - 1 : results[k]);
    }
    // If the current match was the last and is gone, the one before it becomes current; with no
    // results left this gives -1.
    if (position >= next.size()) position = int(next.size()) - 1;
    changes.searchResults = std::move(next);
    changes.searchCurrentIndex = position;
}

// ---- Hub events ---------------------------------------------------------------------------

void ChatVM::onMessageReceived(const MessageDto& message) {
    // The hub may repeat a message or deliver one that a page already brought. The id counts
    // detect that without walking the list.
    if (message.conversationId != m_id || m_shownIds.contains(message.id)) return;
    const QList<MessageDto>& list = m_state.messages;
    const bool own = message.senderId == userId();
    // Without unconfirmed rows there can be no twin, so the search for one is skipped.
    const int twin = own && m_optimisticShown > 0 ? _sentLocalIndex(list, message) : -1;
    // Read before the list is moved out below, because afterwards the reference shows an empty
    // list.
    const qsizetype unchanged = twin >= 0 ? twin : list.size();
    ChatState::Changes changes;
    QList<MessageDto> next = std::exchange(m_state.messages, {});
    if (twin >= 0) {
        next.removeAt(twin);
        removeFromSearch(twin, changes);
    }
    next.append(message);
    changes.messages = std::move(next);
    publish(std::move(changes), unchanged);
    // Noted for arrivedSince(), so the page being fetched doesn't wipe out this message.
    if (m_fetchingLatest) m_arrivedWhileFetching.insert(message.id);
    if (!own) markRead();
}

void ChatVM::onMessageEdited(const MessageDto& message) {
    if (message.conversationId != m_id) return;
    const int i = indexOf(message.id);
    qsizetype p = -1;
    for (qsizetype k = 0; k < m_state.pinnedMessages.size(); ++k) {
        if (m_state.pinnedMessages[k].id == message.id) p = k;
    }
    if (i < 0 && p < 0) return;
    ChatState::Changes changes;
    if (i >= 0) {
        QList<MessageDto> next = std::exchange(m_state.messages, {});
        MessageDto edited = message;
        // The edited record replaces the shown one except for its reactions, which are kept from
        // the list.
        edited.reactions = next[i].reactions;
        next[i] = std::move(edited);
        changes.messages = std::move(next);
    }
    if (p >= 0) {
        QList<MessageDto> pinned = m_state.pinnedMessages;
        pinned[p] = message;
        changes.pinnedMessages = std::move(pinned);
    }
    // Rows before the edited one are unchanged. If just a pin changed, i is -1, and 0 takes its
    // place.
    publish(std::move(changes), std::max(i, 0));
}

void ChatVM::onMessageDeleted(const MessageDeletedEvent& event) {
    if (event.conversationId != m_id) return;
    ChatState::Changes changes;
    QList<MessageDto> next = std::exchange(m_state.messages, {});
    // Besides the message itself, replies that quote it change, and these can stand anywhere, so
    // the whole list is walked and no unchanged head is passed.
    for (MessageDto& m : next) {
        if (m.id == event.messageId && !m.isDeleted) {
            m = m.asDeleted();
        } else if (m.replyToMessageId == event.messageId &&
                   m.replyToContent != MessageDto::kDeletedText) {
            m.replyToContent = MessageDto::kDeletedText;
        }
    }
    changes.messages = std::move(next);
    if (m_state.replyingTo && m_state.replyingTo->id == event.messageId) changes.clearReply = true;
    if (m_state.editing && m_state.editing->id == event.messageId) {
        changes.clearEditing = true;
        // An edit of a deleted message can't be finished, so the composer gets back the text it
        // held before the edit began.
        changes.messageText = m_preEditText;
    }
    publish(std::move(changes));
    // Deleted messages don't count as matches, so the results are computed again.
    if (m_state.isSearching && !m_state.searchQuery.trimmed().isEmpty())
        runSearch(m_state.searchQuery);
}

void ChatVM::onReactionUpdated(const ReactionDto& event) {
    // An event without a conversation id is accepted and judged by its message id alone.
    if (!event.conversationId.isEmpty() && event.conversationId != m_id) return;
    const int i = indexOf(event.messageId);
    if (i < 0) return;
    QList<MessageDto> next = std::exchange(m_state.messages, {});
    next[i] = next[i].withReaction(event, userId());
    publish({.messages = std::move(next)}, i);
}

void ChatVM::onPollUpdated(const PollUpdatedEvent& event) {
    if (event.conversationId != m_id) return;
    ChatState::Changes changes;
    const int i = indexOf(event.messageId);
    if (i >= 0) {
        QList<MessageDto> next = std::exchange(m_state.messages, {});
        next[i].poll = event.poll;
        changes.messages = std::move(next);
    }
    // A pinned message is a separate copy that may lie outside the loaded list, so both places are
    // updated independently.
    QList<MessageDto> pinned = m_state.pinnedMessages;
    bool pinnedChanged = false;
    for (MessageDto& m : pinned) {
        if (m.id != event.messageId) continue;
        m.poll = event.poll;
        pinnedChanged = true;
    }
    if (pinnedChanged) changes.pinnedMessages = std::move(pinned);
    if (i < 0 && !pinnedChanged) return;
    publish(std::move(changes), std::max(i, 0));
}

void ChatVM::onPinnedMessagesChanged(const PinnedMessagesChangedEvent& event) {
    if (event.conversationId != m_id) return;
    publish({.error = m_state.error, .pinnedMessages = event.messages});
}

void ChatVM::onLockChanged(const ConversationLockChangedEvent& event) {
    if (event.conversationId != m_id) return;
    ChatState::Changes changes{.error = m_state.error};
    if (m_state.conversation) {
        ConversationDto c = *m_state.conversation;
        c.isLocked = event.isLocked;
        changes.conversation = std::move(c);
    }
    // Locking ends a reply and an edit in progress, and the composer text from before the edit
    // returns. Unlocking leaves both alone.
    if (event.isLocked) {
        changes.clearReply = true;
        if (m_state.editing) {
            changes.clearEditing = true;
            changes.messageText = m_preEditText;
        }
    }
    publish(std::move(changes));
}

void ChatVM::onListChanged() {
    if (!m_list) return;
    std::optional<ConversationDto> record = m_list->find(m_id);
    // The list signals changes of other conversations too; an equal record ends here. A record
    // that has disappeared keeps the last one known.
    if (!record || record == m_state.conversation) return;
    // A change of the record (the list marking it read) leaves a failed load's text standing.
    publish({.conversation = std::move(record), .error = m_state.error});
}

// ---- Search -------------------------------------------------------------------------------

void ChatVM::startSearch() {
    // Forgets the range loaded for an earlier search, so the first query of this one checks again
    // whether older messages are needed.
    m_searchRange.reset();
    m_searchTimer.stop();
    publish({.isSearching = true,
             .searchQuery = QString(),
             .searchResults = QList<int>(),
             .searchCurrentIndex = -1});
}

// Each keystroke restarts the timer, so one search runs once typing pauses, with the latest input.
void ChatVM::search(const QString& query) {
    m_latestSearchInput = query;
    m_searchTimer.start();
}

void ChatVM::searchNext() {
    const int count = m_state.searchTotal();
    if (count == 0) return;
    // Wraps around: with 12 matches, position 11 goes to 12 % 12 = 0.
    publish({.searchCurrentIndex = (m_state.searchCurrentIndex + 1) % count});
}

void ChatVM::searchPrevious() {
    const int count = m_state.searchTotal();
    if (count == 0) return;
    // Adding count keeps the value from going negative: from position 0 of 12 it goes to 11 % 12 =
    // 11.
    publish({.searchCurrentIndex = (m_state.searchCurrentIndex + count - 1) % count});
}

void ChatVM::stopSearch() {
    // A search still waiting on the timer must not start after the search is closed.
    m_searchTimer.stop();
    publish({.isSearching = false,
             .searchQuery = QString(),
             .searchResults = QList<int>(),
             .searchCurrentIndex = -1});
}

// Loads enough history first and then matches the folded text against each message. An empty query
// clears the results at once, without loading.
QCoro::Task<void> ChatVM::runSearch(QString query) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        publish(
            {.searchQuery = QString(), .searchResults = QList<int>(), .searchCurrentIndex = -1});
        co_return;
    }
    QPointer self(this);
    co_await ensureSearchRange();
    if (!self) co_return;
    // The load can span several pages. If the search was closed or the input changed meanwhile, a
    // newer call is responsible and these results are dropped.
    if (!m_state.isSearching || query != m_latestSearchInput) co_return;
    const QString folded = search_text::foldForSearch(trimmed);
    QList<int> results;
    const QList<MessageDto>& list = m_state.messages;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const MessageDto& m = list[i];
        if (m.isDeleted || m.type == MessageType::System) continue;
        if (search_text::foldForSearch(m.content).contains(folded)) results.append(int(i));
    }
    // Starts at the newest match, the last in the ascending list; without matches this gives -1.
    const int current = int(results.size()) - 1;
    publish(
        {.searchQuery = query, .searchResults = std::move(results), .searchCurrentIndex = current});
}

// Queries of one search share a single load: the first starts it, and later ones wait for the same
// flight or find it finished.
QCoro::Task<void> ChatVM::ensureSearchRange() {
    if (!m_searchRange) {
        m_searchRange = std::make_shared<SharedFlight<bool>>();
        loadSearchRange(QPointer<ChatVM>(this), m_searchRange);
    }
    // Keeps the flight alive through the wait, since startSearch() may reset the member meanwhile.
    std::shared_ptr<SharedFlight<bool>> flight = m_searchRange;
    co_await SharedFlight<bool>::wait(flight);
}

// Works through a QPointer and its own share of the flight instead of relying on members, so it
// can end properly after the chat is destroyed.
QCoro::Task<void> ChatVM::loadSearchRange(QPointer<ChatVM> self,
                                          std::shared_ptr<SharedFlight<bool>> flight) {
    while (self && self->m_state.hasMore && self->m_state.messages.size() < kSearchRangeMessages) {
        const int added = co_await self->loadOlderMessages();
        // A page that adds nothing would repeat forever, for instance offline with the cache at
        // its end.
        if (added == 0) break;
    }
    // Reached on each normal way out of the loop, also when the chat is gone, so that waiting
    // searches are released.
    flight->finish(true);
}

// ---- Values for QML -----------------------------------------------------------------------

QVariant ChatVM::conversationValue() const {
    return qmlValue(m_state.conversation);
}

QVariant ChatVM::replyingToValue() const {
    return qmlValue(m_state.replyingTo);
}

QVariant ChatVM::editingValue() const {
    return qmlValue(m_state.editing);
}

QVariant ChatVM::uploadProgressValue() const {
    return qmlValue(m_state.uploadProgress);
}

QVariantList ChatVM::pendingFileValues() const {
    QVariantList out;
    // QML gets the tray form of each file rather than the upload source itself.
    for (const UploadSource& s : m_state.pendingFiles) out.append(s.trayValue());
    return out;
}

QVariantList ChatVM::pinnedMessageValues() const {
    return qmlList(m_state.pinnedMessages);
}

// Searched anew on each read; publish() emits lastOwnMessageChanged when a change of the messages
// alters the answer.
QVariant ChatVM::lastOwnMessageValue() const {
    return qmlValue(lastOwnMessage());
}

// These are positions in the message list, oldest first, so they must be turned round for a view
// that shows ChatRowsModel.
QVariantList ChatVM::searchResultValues() const {
    return qmlList(m_state.searchResults);
}
