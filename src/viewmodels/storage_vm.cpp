#include "viewmodels/storage_vm.h"

#include <QUrl>
#include <algorithm>

#include "services/api_service.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "utils/log_categories.h"
#include "viewmodels/failure_text.h"

StorageVM::StorageVM(AppSession& session, ApiService& api, SignalRService& hub,
                     std::function<void()> clearSelection, QObject* parent)
    : QObject(parent),
      m_session(session),
      m_api(api),
      m_hub(hub),
      m_clearSelection(std::move(clearSelection)),
      m_model(this) {
    m_subscriptions << connect(&m_hub, &SignalRService::storageItemSaved, this,
                               [this](const StorageItemDto& item) { upsert(item); });
    m_subscriptions << connect(&m_hub, &SignalRService::storageItemPurged, this,
                               [this](const QString& id) { removeId(id); });
    m_subscriptions << connect(&m_hub, &SignalRService::reconnected, this, [this] { startLoad(); });
    m_reload.setInterval(kReloadInterval);
    connect(&m_reload, &QTimer::timeout, this, [this] {
        if (!m_state.uploadProgress) startLoad();
    });
    m_reload.start();
    m_search.setSingleShot(true);
    m_search.setInterval(kSearchDelay);
    connect(&m_search, &QTimer::timeout, this, [this] {
        if (m_searchText == m_state.filter.query) return;
        StorageFilter next = m_state.filter;
        next.query = m_searchText;
        setFilter(next);
    });
    QMetaObject::invokeMethod(
        this, [this] { startLoad(); }, Qt::QueuedConnection);
}

StorageVM::~StorageVM() {
    for (const QMetaObject::Connection& c : m_subscriptions) disconnect(c);
}

void StorageVM::startLoad() {
    load();
}

StorageOwner StorageVM::owner() const {
    return {m_session.userId(), m_session.displayName(), m_session.avatarUrl()};
}

void StorageVM::publish(Changes c) {
    const bool itemsChanged = c.items.has_value();
    if (c.items) m_state.items = std::move(*c.items);
    if (c.isLoading) m_state.isLoading = *c.isLoading;
    if (c.isLoadingOlder) m_state.isLoadingOlder = *c.isLoadingOlder;
    if (c.hasMore) m_state.hasMore = *c.hasMore;
    m_state.error = c.error;
    if (c.filter) m_state.filter = std::move(*c.filter);
    if (c.pendingFiles) m_state.pendingFiles = std::move(*c.pendingFiles);
    if (c.pendingTags) m_state.pendingTags = std::move(*c.pendingTags);
    if (c.uploadProgress) m_state.uploadProgress = *c.uploadProgress;
    if (itemsChanged) m_model.setRows(StorageItemsModel::rowsOf(m_state.items, owner()));
    Q_EMIT stateChanged();
}

// ------------------------------------------------------------------ loading

QCoro::Task<void> StorageVM::load() {
    const quint64 generation = ++m_generation;
    publish({.isLoading = true});
    QPointer<StorageVM> self(this);
    try {
        const StoragePage page = co_await m_api.getStorageItems(m_state.filter);
        if (!self || generation != m_generation) co_return;
        QList<StorageItemDto> items = page.items;
        std::reverse(items.begin(), items.end());
        publish({.items = std::move(items), .isLoading = false, .hasMore = page.hasMore});
    } catch (const std::exception& e) {
        qCWarning(lcStorage) << "Load storage error" << failureTextOf(e);
        if (!self || generation != m_generation) co_return;
        publish({.isLoading = false, .error = shownFailureTextOf(e, kLoadFailedText)});
    }
    Q_EMIT self->loaded();
}

QCoro::Task<void> StorageVM::loadOlder() {
    if (m_state.isLoading || m_state.isLoadingOlder || !m_state.hasMore || m_state.items.isEmpty())
        co_return;
    const quint64 generation = m_generation;
    const QDateTime before = m_state.items.first().createdAt;
    publish({.isLoadingOlder = true});
    QPointer<StorageVM> self(this);
    try {
        const StoragePage page = co_await m_api.getStorageItems(m_state.filter, before);
        if (!self || generation != m_generation) co_return;
        QList<StorageItemDto> items = page.items;
        std::reverse(items.begin(), items.end());
        items.append(m_state.items);
        publish({.items = std::move(items), .isLoadingOlder = false, .hasMore = page.hasMore});
    } catch (const std::exception& e) {
        qCWarning(lcStorage) << "Load older storage items error" << failureTextOf(e);
        if (self) publish({.isLoadingOlder = false});
    }
}

void StorageVM::setFilter(StorageFilter filter) {
    if (m_clearSelection) m_clearSelection();
    m_searchText = filter.query;
    publish({.items = QList<StorageItemDto>(), .filter = std::move(filter)});
    startLoad();
}

void StorageVM::setTrash(bool trash) {
    if (trash == m_state.filter.trash) return;
    StorageFilter next = m_state.filter;
    next.trash = trash;
    setFilter(next);
}

// ------------------------------------------------------------------ live updates

void StorageVM::upsert(const StorageItemDto& item, bool created) {
    const bool belongs = item.isDeleted == m_state.filter.trash;
    QList<StorageItemDto> items = m_state.items;
    const auto at = std::find_if(items.begin(), items.end(),
                                 [&](const StorageItemDto& i) { return i.id == item.id; });
    if (at != items.end()) {
        if (belongs)
            *at = item;
        else
            items.erase(at);
    } else {
        if (!belongs) return;
        if (m_state.filter.hasConditions() && !created) return;
        if (m_state.hasMore && !items.isEmpty() && item.createdAt < items.first().createdAt) return;
        const auto later = std::find_if(items.begin(), items.end(), [&](const StorageItemDto& i) {
            return i.createdAt > item.createdAt;
        });
        items.insert(later, item);
    }
    publish({.items = std::move(items)});
}

void StorageVM::upsertAll(const QList<StorageItemDto>& items) {
    for (const StorageItemDto& item : items) upsert(item);
}

void StorageVM::removeId(const QString& id) {
    QList<StorageItemDto> items = m_state.items;
    if (items.removeIf([&](const StorageItemDto& i) { return i.id == id; }) == 0) return;
    publish({.items = std::move(items)});
}

// ------------------------------------------------------------------ pending files and tags

int StorageVM::addPendingFiles(const QList<UploadSource>& files) {
    const qsizetype room = kMaxPendingFiles - m_state.pendingFiles.size();
    const int taken = int(std::clamp<qsizetype>(files.size(), 0, std::max<qsizetype>(room, 0)));
    if (taken == 0) return 0;
    QList<UploadSource> next = m_state.pendingFiles;
    next.append(files.mid(0, taken));
    publish({.pendingFiles = std::move(next)});
    return taken;
}

int StorageVM::addPendingFilePaths(const QStringList& paths) {
    QList<UploadSource> sources;
    for (const QString& path : paths) {
        const QUrl url(path);
        sources.append(UploadSource::fromFile(url.isLocalFile() ? url.toLocalFile() : path));
    }
    return addPendingFiles(sources);
}

void StorageVM::removePendingFileAt(int index) {
    if (index < 0 || index >= m_state.pendingFiles.size()) return;
    QList<UploadSource> next = m_state.pendingFiles;
    next.removeAt(index);
    publish({.pendingFiles = std::move(next)});
}

void StorageVM::clearPendingFiles() {
    if (!m_state.pendingFiles.isEmpty()) publish({.pendingFiles = QList<UploadSource>()});
}

void StorageVM::setPendingTags(const QStringList& tags) {
    publish({.pendingTags = tags});
}

QVariantList StorageVM::pendingFileValues() const {
    QVariantList out;
    for (const UploadSource& s : m_state.pendingFiles) out.append(s.trayValue());
    return out;
}

// ------------------------------------------------------------------ filter from QML

void StorageVM::search(const QString& text) {
    m_searchText = text;
    m_search.start();
}

void StorageVM::setTypes(const QStringList& types) {
    StorageFilter next = m_state.filter;
    next.types = types;
    setFilter(next);
}

void StorageVM::toggleTag(const QString& tag) {
    StorageFilter next = m_state.filter;
    if (next.tags.contains(tag))
        next.tags.removeAll(tag);
    else
        next.tags.append(tag);
    setFilter(next);
}

void StorageVM::addFilterTag(const QString& tag) {
    if (m_state.filter.tags.contains(tag)) return;
    toggleTag(tag);
}

void StorageVM::setDates(const QVariant& from, const QVariant& to, const QString& label) {
    StorageFilter next = m_state.filter;
    auto time = [](const QVariant& v) -> std::optional<QDateTime> {
        const QDateTime t = v.toDateTime();
        if (v.isNull() || !t.isValid()) return std::nullopt;
        return t;
    };
    next.from = time(from);
    next.to = time(to);
    next.dateLabel = label.isEmpty() ? std::nullopt : std::optional<QString>(label);
    setFilter(next);
}

void StorageVM::clearConditions() {
    m_search.stop();
    StorageFilter next;
    next.trash = m_state.filter.trash;
    setFilter(next);
}

QVariant StorageVM::fromValue() const {
    return m_state.filter.from ? QVariant(*m_state.filter.from) : QVariant();
}

QVariant StorageVM::toValue() const {
    return m_state.filter.to ? QVariant(*m_state.filter.to) : QVariant();
}

QVariant StorageVM::item(const QString& id) const {
    for (const StorageItemDto& i : m_state.items)
        if (i.id == id) return QVariant::fromValue(i);
    return {};
}

QStringList StorageVM::itemIds() const {
    QStringList out;
    for (const StorageItemDto& i : m_state.items) out << i.id;
    return out;
}

QList<StorageItemDto> StorageVM::itemsOf(const QStringList& ids) const {
    QList<StorageItemDto> out;
    for (const StorageItemDto& i : m_state.items)
        if (ids.contains(i.id)) out << i;
    return out;
}

QVariant StorageVM::sourceMessageOf(const QString& id) const {
    for (const StorageItemDto& i : itemsOf({id})) {
        if (!i.sourceConversationId || !i.sourceMessageId) continue;
        MessageDto m;
        m.id = *i.sourceMessageId;
        m.conversationId = *i.sourceConversationId;
        return QVariant::fromValue(m);
    }
    return {};
}

QVariantList StorageVM::messagesOf(const QStringList& ids) const {
    QVariantList out;
    for (const StorageItemDto& i : itemsOf(ids)) out << QVariant::fromValue(i.toMessage(owner()));
    return out;
}

QVariantList StorageVM::fileMessagesOf(const QStringList& ids) const {
    QVariantList out;
    for (const StorageItemDto& i : itemsOf(ids)) {
        for (const MessageDto& part : expandAlbum(i.toMessage(owner())))
            if (!part.attachments.isEmpty()) out << QVariant::fromValue(part);
    }
    return out;
}
