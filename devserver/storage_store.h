#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "store.h"

namespace devserver {

// The category of a file by its media type and name: "image", "video", "audio", "pdf", "word",
// "excel", "powerPoint", "archive" or "other". A clip with a duration is audio.
QString fileCategory(const QString& contentType, const QString& fileName, bool hasDuration);

// One file of a personal storage item; the bytes stay in the server's file store.
struct StorageFile {
    QString id;
    QString fileName;
    QString contentType;
    QString url;              // absolute, or relative to the server's base URL
    QString thumbnailFileId;  // a stored file holding a thumbnail; none when empty
    qint64 sizeBytes = 0;
    std::optional<qint64> durationMs;
    QString waveform;
};

struct StorageItem {
    QString id;
    QString ownerId;
    std::optional<QString> content;
    QString sourceMessageId;
    QString sourceConversationId;
    QDateTime createdAt;
    QDateTime editedAt;
    bool isDeleted = false;
    QDateTime deletedAt;
    QList<StorageFile> files;
    QStringList tags;
};

// A file uploaded for an item not created yet, found again by its key.
struct PendingStorageUpload {
    QString ownerId;
    QString fileId;
    QString fileName;
    QString contentType;
    qint64 sizeBytes = 0;
};

// A file sent in chunks: init, chunks in order, complete.
struct ChunkedUpload {
    QString ownerId;
    QString fileName;
    QString contentType;
    qint64 fileSize = 0;
    int nextChunk = 0;
    QByteArray data;
};

// What the item list filters by; the query parameters of the items route.
struct StorageQuery {
    QString text;
    QSet<QString> types;
    QStringList tags;
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    std::optional<QDateTime> before;
    bool trash = false;
};

// Every user's personal storage: items, uploads waiting for their item, quotas.
class StorageStore {
public:
    static constexpr qint64 kDefaultQuotaBytes = 1024LL * 1024 * 1024;
    static constexpr int kTrashDays = 30;
    static constexpr int kMaxTags = 10;

    explicit StorageStore(Store& store) : store_(store) {}

    StorageItem& add(StorageItem item);
    StorageItem* item(const QString& ownerId, const QString& id);
    void remove(const QString& id);
    // The owner's items matching the query, newest first; trash older than the retention time
    // is purged first.
    QList<const StorageItem*> list(const QString& ownerId, const StorageQuery& query);
    QList<StorageItem*> itemsOf(const QString& ownerId);
    // Items whose trash time ran out; they are gone when this returns.
    QStringList purgeExpired(const QString& ownerId);

    qint64 usedBytes(const QString& ownerId) const;  // items, trash and waiting uploads
    qint64 quotaBytes(const QString& ownerId) const;
    void setQuota(const QString& ownerId, qint64 bytes) { quotas_.insert(ownerId, bytes); }
    bool fits(const QString& ownerId, qint64 moreBytes) const;

    QString addPendingUpload(PendingStorageUpload upload);  // gives its file key
    std::optional<PendingStorageUpload> takePendingUpload(const QString& ownerId,
                                                          const QString& key);
    QString startChunked(ChunkedUpload upload);  // gives its upload id
    ChunkedUpload* chunked(const QString& uploadId);
    void endChunked(const QString& uploadId) { chunked_.remove(uploadId); }

    // The categories of the items route's "types" filter that an item falls into.
    static QSet<QString> categoriesOf(const StorageItem& item);
    // Trims, drops leading "#", leaves out empty ones and repeats (ignoring case).
    static QStringList normalizedTags(const QStringList& tags);

private:
    Store& store_;
    QList<StorageItem> items_;
    QHash<QString, PendingStorageUpload> pending_;
    QHash<QString, ChunkedUpload> chunked_;
    QHash<QString, qint64> quotas_;
};

QJsonObject storageItemJson(const StorageItem& item, const QString& base);

struct ServerState;
// A few notes and files for lan.tran, spread over the last days.
void seedStorageDemo(ServerState& state, const QString& ownerId);

}  // namespace devserver
