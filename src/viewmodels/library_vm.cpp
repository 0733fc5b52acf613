#include "viewmodels/library_vm.h"

#include <QPointer>
#include <QRegularExpression>

#include "models/qml_values.h"
#include "services/api_service.h"
#include "services/hub_events.h"
#include "services/signalr_service.h"
#include "utils/log_categories.h"
#include "viewmodels/attachment_viewing.h"
#include "viewmodels/failure_text.h"

// ------------------------------------------------------------------ day groups

QList<LibraryDayGroup> LibraryGroupsModel::groupsOf(const QList<LibraryItem>& items) {
    QList<LibraryDayGroup> groups;
    for (const LibraryItem& item : items) {
        const QDate day = item.message.sentAt.toLocalTime().date();
        if (groups.isEmpty() || groups.last().day != day) groups.append({day, {}});
        groups.last().items.append(item);
    }
    return groups;
}

QVariant LibraryGroupsModel::data(const QModelIndex& index, int role) const {
    const LibraryDayGroup* group = rowAt(index.row());
    if (!group) return {};
    switch (role) {
        case DayRole:
            return group->day;
        case DayLabelRole:
            return LibraryVM::dayLabel(group->day, QDate::currentDate());
        case ItemsRole:
            return qmlList(group->items);
        case FirstRole:
            return index.row() == 0;
        default:
            return {};
    }
}

QHash<int, QByteArray> LibraryGroupsModel::roleNames() const {
    return {
        {DayRole, "day"}, {DayLabelRole, "dayLabel"}, {ItemsRole, "items"}, {FirstRole, "first"}};
}

// ------------------------------------------------------------------ keys and items

QString LibraryVM::keyOf(const QString& conversationId, LibraryKind kind, bool preview) {
    return conversationId + u'|' + libraryKindName(kind) + u'|' +
           (preview ? QStringLiteral("preview") : QString());
}

std::optional<LibraryVM::Key> LibraryVM::parseKey(const QString& key) {
    // Conversation ids are opaque: the last two fields are read from the end.
    const qsizetype flagAt = key.lastIndexOf(u'|');
    const qsizetype kindAt = flagAt > 0 ? key.lastIndexOf(u'|', flagAt - 1) : -1;
    if (kindAt <= 0) return std::nullopt;
    const auto kind = libraryKindFromName(key.mid(kindAt + 1, flagAt - kindAt - 1));
    const QString flag = key.mid(flagAt + 1);
    if (!kind || (!flag.isEmpty() && flag != u"preview")) return std::nullopt;
    return Key{key.left(kindAt), *kind, flag == u"preview"};
}

QList<LibraryItem> LibraryVM::itemsOf(const MessageDto& message, LibraryKind kind) {
    QList<LibraryItem> out;
    if (message.isDeleted || message.type == MessageType::System) return out;
    if (kind == LibraryKind::Link) {
        if (message.type != MessageType::Text || !message.attachments.isEmpty()) return out;
        static const QRegularExpression link(QStringLiteral("https?://[^\\s<>\"]+"),
                                             QRegularExpression::CaseInsensitiveOption);
        QStringList seen;
        for (auto it = link.globalMatch(message.content); it.hasNext();) {
            const QString url = it.next().captured();
            if (seen.contains(url)) continue;
            seen << url;
            out.append(LibraryItem{message, url});
        }
        return out;
    }
    for (const MessageDto& part : expandAlbum(message)) {
        if (part.attachments.isEmpty()) continue;
        const ViewerKind viewer = viewerKindOf(part);
        const bool media = viewer == ViewerKind::Image || viewer == ViewerKind::Video;
        // Voice notes are never library items; a video may carry its length too.
        if (part.attachments.first().durationMs && viewer != ViewerKind::Video) continue;
        if (media == (kind == LibraryKind::Media)) out.append(LibraryItem{part, std::nullopt});
    }
    return out;
}

QString LibraryVM::dayLabel(const QDate& day, const QDate& today) {
    if (day == today) return QStringLiteral("Hôm nay");
    if (day == today.addDays(-1)) return QStringLiteral("Hôm qua");
    QString text =
        QStringLiteral("Ngày %1 Tháng %2").arg(day.day(), 2, 10, QLatin1Char('0')).arg(day.month());
    if (day.year() != today.year()) text += QStringLiteral(" Năm %1").arg(day.year());
    return text;
}

// ------------------------------------------------------------------ life

LibraryVM::LibraryVM(QString conversationId, LibraryKind kind, bool preview, ApiService& api,
                     SignalRService& hub, QObject* parent)
    : QObject(parent),
      m_conversationId(std::move(conversationId)),
      m_kind(kind),
      m_preview(preview),
      m_api(api),
      m_hub(hub),
      m_groups(this) {
    m_subscriptions << connect(&m_hub, &SignalRService::messageReceived, this,
                               [this](const MessageDto& m) { insertLive(m); });
    m_subscriptions << connect(&m_hub, &SignalRService::messageDeleted, this,
                               [this](const MessageDeletedEvent& e) {
                                   if (e.conversationId == m_conversationId)
                                       dropMessage(e.messageId);
                               });
    m_subscriptions << connect(&m_hub, &SignalRService::reconnected, this, [this] { load(); });
    m_search.setSingleShot(true);
    m_search.setInterval(kSearchDelay);
    connect(&m_search, &QTimer::timeout, this, [this] {
        if (m_searchText == m_state.filter.query) return;
        LibraryFilter next = m_state.filter;
        next.query = m_searchText;
        setFilter(next);
    });
    QMetaObject::invokeMethod(
        this, [this] { load(); }, Qt::QueuedConnection);
}

LibraryVM::~LibraryVM() {
    for (const QMetaObject::Connection& c : m_subscriptions) disconnect(c);
}

int LibraryVM::pageSize() const {
    if (!m_preview) return kPageSize;
    return m_kind == LibraryKind::Media ? kMediaPreviewSize : kOtherPreviewSize;
}

QList<LibraryItem> LibraryVM::cut(QList<LibraryItem> items) const {
    if (m_preview && items.size() > pageSize()) items.resize(pageSize());
    return items;
}

void LibraryVM::publish(Changes c) {
    const bool itemsChanged = c.items.has_value();
    if (c.items) m_state.items = std::move(*c.items);
    if (c.isLoading) m_state.isLoading = *c.isLoading;
    if (c.isLoadingMore) m_state.isLoadingMore = *c.isLoadingMore;
    if (c.hasMore) m_state.hasMore = *c.hasMore;
    m_state.error = c.error;
    if (c.filter) m_state.filter = std::move(*c.filter);
    // The previews draw a flat list; only the full library needs its day groups.
    if (itemsChanged && !m_preview) m_groups.setRows(LibraryGroupsModel::groupsOf(m_state.items));
    Q_EMIT stateChanged();
}

// ------------------------------------------------------------------ loading

QCoro::Task<void> LibraryVM::load() {
    const quint64 generation = ++m_generation;
    m_firstPageRunning = true;
    publish({.isLoading = true});
    QPointer<LibraryVM> self(this);
    try {
        const LibraryPage page =
            co_await m_api.getLibrary(m_conversationId, m_kind, m_state.filter, pageSize());
        if (!self || generation != m_generation) co_return;
        m_firstPageRunning = false;
        publish({.items = cut(page.items), .isLoading = false, .hasMore = page.hasMore});
    } catch (const std::exception& e) {
        qCWarning(lcLibrary).noquote()
            << "Load " + libraryKindName(m_kind) + " of " + m_conversationId + " error"
            << failureTextOf(e);
        if (!self || generation != m_generation) co_return;
        m_firstPageRunning = false;
        publish({.isLoading = false, .error = shownFailureTextOf(e, kLoadFailedText)});
    }
    Q_EMIT self->loaded();
}

QCoro::Task<void> LibraryVM::loadMore() {
    if (m_preview || m_state.isLoading || m_state.isLoadingMore || !m_state.hasMore ||
        m_state.items.isEmpty())
        co_return;
    const quint64 generation = m_generation;
    const QDateTime before = m_state.items.last().message.sentAt;
    publish({.isLoadingMore = true});
    QPointer<LibraryVM> self(this);
    try {
        const LibraryPage page =
            co_await m_api.getLibrary(m_conversationId, m_kind, m_state.filter, pageSize(), before);
        if (!self || generation != m_generation) co_return;
        QList<LibraryItem> items = m_state.items;
        items.append(page.items);
        publish({.items = std::move(items), .isLoadingMore = false, .hasMore = page.hasMore});
    } catch (const std::exception& e) {
        qCWarning(lcLibrary) << "Load more" << libraryKindName(m_kind) << "error"
                             << failureTextOf(e);
        if (self && generation == m_generation) publish({.isLoadingMore = false});
    }
}

void LibraryVM::setFilter(LibraryFilter filter) {
    m_searchText = filter.query;
    // The old items stay visible until the answer.
    publish({.filter = std::move(filter)});
    load();
}

// ------------------------------------------------------------------ live updates

void LibraryVM::insertLive(const MessageDto& message) {
    if (message.conversationId != m_conversationId || message.type == MessageType::System) return;
    if (!filterEmpty() || m_firstPageRunning) return;
    const QList<LibraryItem> fresh = itemsOf(message, m_kind);
    if (fresh.isEmpty()) return;
    QList<LibraryItem> items = fresh;
    items.append(m_state.items);
    publish({.items = cut(std::move(items))});
}

void LibraryVM::dropMessage(const QString& messageId) {
    QList<LibraryItem> items = m_state.items;
    if (items.removeIf([&](const LibraryItem& i) { return i.message.id == messageId; }) == 0)
        return;
    publish({.items = std::move(items)});
}

// ------------------------------------------------------------------ filter from QML

void LibraryVM::search(const QString& text) {
    m_searchText = text;
    m_search.start();
}

void LibraryVM::setFileType(const QString& type) {
    LibraryFilter next = m_state.filter;
    next.fileType = type.isEmpty() ? std::nullopt : std::optional<QString>(type);
    setFilter(next);
}

void LibraryVM::setSender(const QString& userId) {
    LibraryFilter next = m_state.filter;
    next.senderId = userId.isEmpty() ? std::nullopt : std::optional<QString>(userId);
    setFilter(next);
}

void LibraryVM::setDates(const QVariant& from, const QVariant& to, const QString& label) {
    auto timeOf = [](const QVariant& v) -> std::optional<QDateTime> {
        const QDateTime t = v.toDateTime();
        if (!v.isValid() || v.isNull() || !t.isValid()) return std::nullopt;
        return t;
    };
    LibraryFilter next = m_state.filter;
    next.from = timeOf(from);
    next.to = timeOf(to);
    next.dateLabel = next.from || next.to ? std::optional<QString>(label) : std::nullopt;
    setFilter(next);
}

bool LibraryVM::filterEmpty() const {
    const LibraryFilter& f = m_state.filter;
    return !f.senderId && !f.from && !f.to && !f.fileType && f.query.trimmed().isEmpty();
}

QVariant LibraryVM::fromValue() const {
    return qmlValue(m_state.filter.from);
}

QVariant LibraryVM::toValue() const {
    return qmlValue(m_state.filter.to);
}

QVariantList LibraryVM::itemValues() const {
    return qmlList(m_state.items);
}

QVariantList LibraryVM::itemsWithKeys(const QStringList& keys) const {
    QVariantList out;
    for (const QString& key : keys)
        for (const LibraryItem& item : m_state.items)
            if (item.key() == key) {
                out.append(QVariant::fromValue(item));
                break;
            }
    return out;
}

QVariantList LibraryVM::messages() const {
    QVariantList out;
    for (const LibraryItem& item : m_state.items) out.append(QVariant::fromValue(item.message));
    return out;
}
