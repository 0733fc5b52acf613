#include "viewmodels/message_search_vm.h"

#include <algorithm>

#include "repositories/message_repository.h"
#include "services/local_database.h"
#include "services/message_search_index.h"
#include "services/session.h"
#include "viewmodels/conversation_list_vm.h"
#include "viewmodels/outbox_vm.h"
#include "viewmodels/signalr_connected_vm.h"

namespace {
QString dayText(const QDateTime& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

bool newerFirst(const MessageDto& a, const MessageDto& b) {
    if (a.sentAt != b.sentAt) return a.sentAt > b.sentAt;
    return a.id > b.id;
}
}  // namespace

MessageSearchVM::MessageSearchVM(AppSession& session, LocalDatabase& database,
                                 MessageRepository& messages, ConversationListVM& list,
                                 OutboxVM* outbox, SignalRConnectedVM* hub, QObject* parent)
    : QObject(parent),
      m_session(&session),
      m_database(&database),
      m_list(&list),
      m_outbox(outbox),
      m_hub(hub),
      m_messages(&messages),
      m_repository(database, messages) {
    m_debounce.setSingleShot(true);
    connect(&m_debounce, &QTimer::timeout, this, [this] { refresh(); });
    connect(&database, &LocalDatabase::searchIndexBuildingChanged, this, [this] {
        Q_EMIT indexingChanged();
        // What the finished index adds is shown without typing again.
        if (!indexing() && active()) restart();
    });
    if (outbox) connect(outbox, &OutboxVM::itemsChanged, this, [this] { publish(); });
    // A message that comes in while searching may match: the search runs again.
    connect(&list, &ConversationListVM::stateChanged, this, [this] {
        if (active() && !m_debounce.isActive()) {
            m_quiet = true;
            m_debounce.start(m_debounceMs);
        }
    });
}

MessageSearchVM::~MessageSearchVM() = default;

QString MessageSearchVM::conversationName() const {
    if (m_query.conversationId.isEmpty() || !m_list) return {};
    const auto c = m_list->find(m_query.conversationId);
    return c ? c->name : QString();
}

QString MessageSearchVM::dateLabel() const {
    if (!m_firstDay.isValid()) return {};
    if (m_firstDay.date() == m_lastDay.date()) return dayText(m_firstDay);
    return dayText(m_firstDay) + QStringLiteral(" - ") + dayText(m_lastDay);
}

bool MessageSearchVM::hasFilters() const {
    return !m_query.senderId.isEmpty() || !m_query.conversationId.isEmpty() || m_query.filesOnly ||
           m_firstDay.isValid();
}

bool MessageSearchVM::indexing() const {
    return m_database && m_database->searchIndexBuilding();
}

QVariantList MessageSearchVM::senders() const {
    QVariantList out;
    for (const MessageSender& s : m_senders)
        out.append(QVariantMap{{QStringLiteral("id"), s.id}, {QStringLiteral("name"), s.name}});
    return out;
}

QVariantList MessageSearchVM::conversations() const {
    QVariantList out;
    QSet<QString> seen;
    const auto add = [&](const QString& id, const QString& name) {
        if (id.isEmpty() || seen.contains(id)) return;
        seen.insert(id);
        out.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
    };
    add(m_query.conversationId, conversationName());
    for (const MessageSearchRow& row : m_model.rows())
        if (row.isHeading) add(row.conversationId, row.conversationName);
    return out;
}

void MessageSearchVM::setQuery(const QString& text) {
    if (text == m_query.text) return;
    m_query.text = text;
    Q_EMIT queryChanged();
    restart();
}

void MessageSearchVM::setSender(const QString& id, const QString& name) {
    m_query.senderId = id;
    m_senderName = id.isEmpty() ? QString() : name;
    Q_EMIT filtersChanged();
    restart();
}

void MessageSearchVM::setConversation(const QString& id) {
    m_query.conversationId = id;
    Q_EMIT filtersChanged();
    restart();
}

void MessageSearchVM::setFilesOnly(bool on) {
    if (on == m_query.filesOnly) return;
    m_query.filesOnly = on;
    Q_EMIT filtersChanged();
    restart();
}

void MessageSearchVM::setDateRange(const QDateTime& first, const QDateTime& last) {
    if (first.isValid() && last.isValid() && first.date() <= last.date()) {
        m_firstDay = first.date().startOfDay();
        m_lastDay = last.date().startOfDay();
        m_query.from = m_firstDay;
        m_query.until = last.date().addDays(1).startOfDay();
    } else {
        m_firstDay = m_lastDay = m_query.from = m_query.until = QDateTime();
    }
    Q_EMIT filtersChanged();
    restart();
}

void MessageSearchVM::clearFilters() {
    m_query.senderId.clear();
    m_senderName.clear();
    m_query.conversationId.clear();
    m_query.filesOnly = false;
    m_firstDay = m_lastDay = m_query.from = m_query.until = QDateTime();
    Q_EMIT filtersChanged();
    restart();
}

void MessageSearchVM::clear() {
    m_query.text.clear();
    Q_EMIT queryChanged();
    clearFilters();
}

void MessageSearchVM::restart() {
    ++m_generation;
    if (!active()) {
        m_debounce.stop();
        m_searching = false;
        m_cachedHits.clear();
        publish();
        return;
    }
    m_quiet = false;
    m_searching = true;
    Q_EMIT resultsChanged();
    m_debounce.start(m_debounceMs);
}

QCoro::Task<void> MessageSearchVM::refresh() {
    QPointer self(this);
    m_debounce.stop();
    const quint64 generation = ++m_generation;
    if (!active()) {
        m_searching = false;
        m_cachedHits.clear();
        publish();
        co_return;
    }
    // A search run again for a new message keeps the results on screen meanwhile.
    if (!std::exchange(m_quiet, false)) {
        m_searching = true;
        Q_EMIT resultsChanged();
    }
    MessageSearchQuery q = m_query;
    q.limit = kLimit;
    QList<MessageDto> hits = co_await m_repository.search(q);
    // A later keystroke or filter owns the results now.
    if (!self || generation != m_generation) co_return;
    m_cachedHits = std::move(hits);
    m_searching = false;
    publish();
}

bool MessageSearchVM::heldMatches(const MessageDto& m) const {
    if (!m_query.conversationId.isEmpty() && m.conversationId != m_query.conversationId)
        return false;
    if (!m_query.senderId.isEmpty() && m.senderId != m_query.senderId) return false;
    if (m_query.filesOnly && m.attachments.isEmpty()) return false;
    if (m_query.from.isValid() && m.sentAt < m_query.from) return false;
    if (m_query.until.isValid() && m.sentAt >= m_query.until) return false;
    const auto fields = message_search_index::fieldsOf(m);
    return fields && message_search_index::matches(*fields, m_terms);
}

// The cache's hits with what only memory holds: the outbox and older pages.
void MessageSearchVM::publish() {
    m_terms = message_search_index::queryTerms(m_query.text);
    QList<MessageDto> all = active() ? m_cachedHits : QList<MessageDto>{};
    if (active()) {
        QSet<QString> ids;
        for (const MessageDto& m : std::as_const(all)) ids.insert(m.id);
        const auto add = [&](const MessageDto& m) {
            if (!ids.contains(m.id) && heldMatches(m)) {
                ids.insert(m.id);
                all.append(m);
            }
        };
        for (const QList<MessageDto>& page : std::as_const(m_older))
            for (const MessageDto& m : page) add(m);
        if (m_outbox && m_session)
            for (const OutboxItem& item : m_outbox->items()) add(item.toMessage(*m_session));
        std::sort(all.begin(), all.end(), newerFirst);
        if (all.size() > kLimit) all.resize(kLimit);
    }
    m_found = all;
    QPointer<ConversationListVM> list = m_list;
    m_model.setRows(MessageSearchModel::rowsOf(m_found, [list](const QString& id) {
        const auto c = list ? list->find(id) : std::nullopt;
        return c ? c->name : QString();
    }));
    Q_EMIT resultsChanged();
}

void MessageSearchVM::loadSenders() {
    [](QPointer<MessageSearchVM> self) -> QCoro::Task<void> {
        QList<MessageSender> senders = co_await self->m_repository.senders();
        if (!self) co_return;
        self->m_senders = std::move(senders);
        Q_EMIT self->sendersChanged();
    }(QPointer(this));
}

QVariant MessageSearchVM::open(int row) {
    const MessageSearchRow* r = m_model.rowAt(row);
    if (!r || r->isHeading) return {};
    const QString id = r->conversationId;
    if (m_hub && m_hub->connected() && !m_historyEnded.contains(id) && !m_paging.contains(id))
        pageBack(id);
    return QVariant::fromValue(r->message);
}

QCoro::Task<void> MessageSearchVM::pageBack(QString conversationId) {
    QPointer self(this);
    m_paging.insert(conversationId);
    Q_EMIT resultsChanged();
    std::optional<QDateTime> before;
    const QList<MessageDto> held = m_older.value(conversationId);
    if (!held.isEmpty())
        before = held.first().sentAt;
    else
        before = co_await m_repository.oldestCached(conversationId);
    for (int page = 0; self && before && page < kPagesPerOpen; ++page) {
        // Only while a search is on screen and the hub is up.
        if (!active() || !m_hub || !m_hub->connected() || !m_messages) break;
        // Not saved: the cache keeps each conversation's newest messages only.
        const QDateTime at = *before;
        OlderMessages older = co_await m_messages->fetchOlder(conversationId, at, false, true);
        if (!self) co_return;
        if (!older.fromServer) break;  // the server failed: the cache answered instead
        if (older.messages.isEmpty()) {
            m_historyEnded.insert(conversationId);
            break;
        }
        QList<MessageDto>& pages = m_older[conversationId];
        pages = older.messages + pages;
        before = older.messages.first().sentAt;
        publish();
    }
    if (!self) co_return;
    m_paging.remove(conversationId);
    Q_EMIT resultsChanged();
}
