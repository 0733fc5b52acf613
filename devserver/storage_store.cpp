// Personal storage data: items with their files and tags, the trash, uploads and quotas.
#include "storage_store.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>

#include "images.h"
#include "json_views.h"
#include "server_state.h"

namespace devserver {

QString fileCategory(const QString& contentType, const QString& fileName, bool hasDuration) {
    const QString type = contentType.toLower();
    const QString name = fileName.toLower();
    auto ends = [&](std::initializer_list<const char*> exts) {
        return std::any_of(exts.begin(), exts.end(),
                           [&](const char* e) { return name.endsWith(QLatin1String(e)); });
    };
    if (type.startsWith(u"image/")) return QStringLiteral("image");
    if (type.startsWith(u"video/")) return QStringLiteral("video");
    if (type.startsWith(u"audio/") || hasDuration) return QStringLiteral("audio");
    if (type == u"application/pdf" || ends({".pdf"})) return QStringLiteral("pdf");
    if (type.contains(u"wordprocessing") || type == u"application/msword" ||
        ends({".doc", ".docx"}))
        return QStringLiteral("word");
    if (type.contains(u"spreadsheet") || type.contains(u"ms-excel") ||
        ends({".xls", ".xlsx", ".csv"}))
        return QStringLiteral("excel");
    if (type.contains(u"presentation") || type.contains(u"ms-powerpoint") ||
        ends({".ppt", ".pptx"}))
        return QStringLiteral("powerPoint");
    if (type.contains(u"zip") || type.contains(u"rar") || type.contains(u"7z") ||
        type.contains(u"tar") || ends({".zip", ".rar", ".7z", ".tar", ".gz"}))
        return QStringLiteral("archive");
    return QStringLiteral("other");
}

namespace {

bool hasLink(const QString& text) {
    static const QRegularExpression link(QStringLiteral("https?://\\S+"),
                                         QRegularExpression::CaseInsensitiveOption);
    return link.match(text).hasMatch();
}

QString categoryOfFile(const StorageFile& f) {
    return fileCategory(f.contentType, f.fileName, f.durationMs.has_value());
}

bool matchesText(const StorageItem& item, const QString& text) {
    if (text.isEmpty()) return true;
    if (item.content && item.content->contains(text, Qt::CaseInsensitive)) return true;
    for (const StorageFile& f : item.files)
        if (f.fileName.contains(text, Qt::CaseInsensitive)) return true;
    const QString tagText = text.startsWith(u'#') ? text.mid(1) : text;
    for (const QString& t : item.tags)
        if (t.contains(tagText, Qt::CaseInsensitive)) return true;
    return false;
}

bool carriesTags(const StorageItem& item, const QStringList& tags) {
    return std::all_of(tags.cbegin(), tags.cend(), [&](const QString& t) {
        return item.tags.contains(t, Qt::CaseInsensitive);
    });
}

}  // namespace

StorageItem& StorageStore::add(StorageItem item) {
    if (item.id.isEmpty()) item.id = store_.newId(QStringLiteral("st"));
    if (!item.createdAt.isValid()) item.createdAt = store_.clock().now();
    // Newest last, so equal times keep their arrival order.
    auto at = std::upper_bound(
        items_.begin(), items_.end(), item.createdAt,
        [](const QDateTime& t, const StorageItem& other) { return t < other.createdAt; });
    return *items_.insert(at, std::move(item));
}

StorageItem* StorageStore::item(const QString& ownerId, const QString& id) {
    for (StorageItem& i : items_)
        if (i.id == id && i.ownerId == ownerId) return &i;
    return nullptr;
}

void StorageStore::remove(const QString& id) {
    items_.removeIf([&](const StorageItem& i) { return i.id == id; });
}

QList<StorageItem*> StorageStore::itemsOf(const QString& ownerId) {
    QList<StorageItem*> out;
    for (StorageItem& i : items_)
        if (i.ownerId == ownerId) out << &i;
    return out;
}

QStringList StorageStore::purgeExpired(const QString& ownerId) {
    const QDateTime limit = store_.clock().now().addDays(-kTrashDays);
    QStringList gone;
    for (const StorageItem& i : items_)
        if (i.ownerId == ownerId && i.isDeleted && i.deletedAt < limit) gone << i.id;
    for (const QString& id : gone) remove(id);
    return gone;
}

QList<const StorageItem*> StorageStore::list(const QString& ownerId, const StorageQuery& q) {
    purgeExpired(ownerId);
    QList<const StorageItem*> out;
    for (auto it = items_.crbegin(); it != items_.crend(); ++it) {
        const StorageItem& i = *it;
        if (i.ownerId != ownerId || i.isDeleted != q.trash) continue;
        if (q.before && i.createdAt >= *q.before) continue;
        if (q.from && i.createdAt < *q.from) continue;
        if (q.to && i.createdAt >= *q.to) continue;
        if (!q.types.isEmpty() && !q.types.intersects(categoriesOf(i))) continue;
        if (!carriesTags(i, q.tags) || !matchesText(i, q.text)) continue;
        out << &i;
    }
    return out;
}

qint64 StorageStore::usedBytes(const QString& ownerId) const {
    qint64 used = 0;
    for (const StorageItem& i : items_)
        if (i.ownerId == ownerId)
            for (const StorageFile& f : i.files) used += f.sizeBytes;
    for (const PendingStorageUpload& p : pending_)
        if (p.ownerId == ownerId) used += p.sizeBytes;
    return used;
}

qint64 StorageStore::quotaBytes(const QString& ownerId) const {
    return quotas_.value(ownerId, kDefaultQuotaBytes);
}

bool StorageStore::fits(const QString& ownerId, qint64 moreBytes) const {
    return usedBytes(ownerId) + moreBytes <= quotaBytes(ownerId);
}

QString StorageStore::addPendingUpload(PendingStorageUpload upload) {
    const QString key = store_.newId(QStringLiteral("sk"));
    pending_.insert(key, std::move(upload));
    return key;
}

std::optional<PendingStorageUpload> StorageStore::takePendingUpload(const QString& ownerId,
                                                                    const QString& key) {
    auto it = pending_.find(key);
    if (it == pending_.end() || it->ownerId != ownerId) return std::nullopt;
    PendingStorageUpload upload = *it;
    pending_.erase(it);
    return upload;
}

QString StorageStore::startChunked(ChunkedUpload upload) {
    const QString id = store_.newId(QStringLiteral("up"));
    chunked_.insert(id, std::move(upload));
    return id;
}

ChunkedUpload* StorageStore::chunked(const QString& uploadId) {
    auto it = chunked_.find(uploadId);
    return it == chunked_.end() ? nullptr : &*it;
}

QSet<QString> StorageStore::categoriesOf(const StorageItem& item) {
    QSet<QString> out;
    if (item.files.isEmpty()) out << QStringLiteral("note");
    if (item.content && hasLink(*item.content)) out << QStringLiteral("link");
    for (const StorageFile& f : item.files) out << categoryOfFile(f);
    return out;
}

QStringList StorageStore::normalizedTags(const QStringList& tags) {
    QStringList out;
    for (QString t : tags) {
        t = t.trimmed();
        while (t.startsWith(u'#')) t.remove(0, 1);
        if (!t.isEmpty() && !out.contains(t, Qt::CaseInsensitive)) out << t;
    }
    return out;
}

QJsonObject storageItemJson(const StorageItem& item, const QString& base) {
    QJsonArray files;
    for (const StorageFile& f : item.files)
        files.append(QJsonObject{
            {"id", f.id},
            {"fileName", f.fileName},
            {"contentType", f.contentType},
            {"sizeBytes", f.sizeBytes},
            {"durationMs", f.durationMs ? QJsonValue(*f.durationMs) : QJsonValue()},
            {"waveform", f.waveform},
            {"url", absoluteUrl(base, f.url)},
            {"thumbnailUrl", f.thumbnailFileId.isEmpty()
                                 ? QJsonValue()
                                 : QJsonValue(base + QStringLiteral("api/attachments/%1/thumbnail")
                                                         .arg(f.thumbnailFileId))},
        });
    auto orNull = [](const QString& s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); };
    return QJsonObject{
        {"id", item.id},
        {"content", item.content ? QJsonValue(*item.content) : QJsonValue()},
        {"sourceMessageId", orNull(item.sourceMessageId)},
        {"sourceConversationId", orNull(item.sourceConversationId)},
        {"createdAt", isoTime(item.createdAt)},
        {"editedAt", isoTimeOrNull(item.editedAt)},
        {"isDeleted", item.isDeleted},
        {"deletedAt", isoTimeOrNull(item.deletedAt)},
        {"files", files},
        {"tags", QJsonArray::fromStringList(item.tags)},
    };
}

void seedStorageDemo(ServerState& state, const QString& ownerId) {
    const QDateTime now = state.clock.now();
    auto file = [&](const QString& name, const QString& type, const QByteArray& data,
                    bool picture) {
        StoredFile f;
        f.fileName = name;
        f.contentType = type;
        f.data = data;
        if (picture) f.thumbnail = thumbnailPng(data);
        const StoredFile& stored = state.store.addFile(std::move(f));
        return StorageFile{state.store.newId(QStringLiteral("sf")),
                           stored.fileName,
                           stored.contentType,
                           QStringLiteral("api/files/%1").arg(stored.id),
                           picture ? stored.id : QString(),
                           stored.size,
                           std::nullopt,
                           {}};
    };
    auto note = [&](int daysAgo, int hour, const QString& text, const QStringList& tags,
                    QList<StorageFile> files = {}) {
        StorageItem i;
        i.ownerId = ownerId;
        if (!text.isEmpty()) i.content = text;
        i.createdAt =
            QDateTime(now.toLocalTime().date().addDays(-daysAgo), QTime(hour, 15)).toUTC();
        if (i.createdAt > now) i.createdAt = now.addSecs(-60);
        i.tags = tags;
        i.files = std::move(files);
        state.storage.add(std::move(i));
    };
    note(5, 9, QStringLiteral("Danh sách việc cần làm tuần này: chốt thiết kế, rà soát API."),
         {QStringLiteral("công-việc")});
    note(4, 14, QStringLiteral("Tài liệu họp khách hàng"), {QStringLiteral("dự-án")},
         {file(QStringLiteral("bao-cao-quy.pdf"), QStringLiteral("application/pdf"), samplePdf(),
               false)});
    // Drawing is slow; servers started again in one process share the picture.
    static const QByteArray picture = picturePng(800, 520, 7);
    note(2, 10, QStringLiteral("Ảnh buổi team building"), {QStringLiteral("ảnh")},
         {file(QStringLiteral("team-building.png"), QStringLiteral("image/png"), picture, true)});
    note(1, 16, QStringLiteral("Tham khảo: https://doc.qt.io/qt-6/"),
         {QStringLiteral("công-việc"), QStringLiteral("tham-khảo")});
    note(0, 8, QStringLiteral("Gọi lại cho anh Hùng lúc 3 giờ chiều."), {});
}

}  // namespace devserver
