// Personal storage: items with filters and paging, uploads, edits, tags, the trash, usage and
// the bridges to chats. Every change reaches all hub connections of the owner.
#include <QJsonArray>

#include "hub.h"
#include "images.h"
#include "json_views.h"
#include "multipart.h"
#include "server_state.h"

namespace devserver {

Conversation& memberConversation(ServerState& state, const QString& id, const QString& userId);

namespace {

constexpr int kDefaultPageSize = 50;
constexpr int kMaxPageSize = 200;
constexpr qint64 kChunkSize = 1024 * 1024;
constexpr qsizetype kMaxBatch = 500;

const QString kQuotaRefusal = QStringLiteral("Kho cá nhân không đủ dung lượng để lưu file này");

HttpError notFound() {
    return HttpError{404, QStringLiteral("Không tìm thấy dữ liệu trong kho")};
}

void announce(ServerState& state, const StorageItem& item) {
    if (state.hub)
        state.hub->send({item.ownerId}, QStringLiteral("StorageItemSaved"),
                        {storageItemJson(item, state.baseUrl)});
}

void announcePurged(ServerState& state, const QString& ownerId, const QString& itemId) {
    if (state.hub) state.hub->send({ownerId}, QStringLiteral("StorageItemPurged"), {itemId});
}

StorageItem& ownItem(ServerState& state, const QString& userId, const QString& id) {
    StorageItem* item = state.storage.item(userId, id);
    if (!item) throw notFound();
    return *item;
}

QStringList textList(const QJsonArray& array, const QString& key) {
    QStringList out;
    for (const QJsonValue& v : array) {
        if (!v.isString())
            throw HttpError{400, QStringLiteral("Field '%1' must hold texts").arg(key)};
        out << v.toString();
    }
    return out;
}

QStringList tagsField(const QJsonObject& body) {
    const QJsonValue v = body.value("tags");
    if (v.isUndefined() || v.isNull()) return {};
    const QStringList tags =
        StorageStore::normalizedTags(textList(arrayField(body, "tags"), "tags"));
    if (tags.size() > StorageStore::kMaxTags)
        throw HttpError{400,
                        QStringLiteral("Mỗi mục có tối đa %1 tag").arg(StorageStore::kMaxTags)};
    return tags;
}

std::optional<QString> contentField(const QJsonObject& body) {
    const QString text = optionalTextField(body, "content").trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// The owner's items named by "itemIds", in the order given; one unknown id refuses the batch.
QList<StorageItem*> batchItems(ServerState& state, const QString& userId, const QJsonObject& body) {
    const QStringList ids = textList(arrayField(body, "itemIds"), "itemIds");
    if (ids.isEmpty()) throw HttpError{400, QStringLiteral("Chưa chọn mục nào")};
    if (ids.size() > kMaxBatch) throw HttpError{400, QStringLiteral("Chọn quá nhiều mục")};
    QList<StorageItem*> out;
    for (const QString& id : ids) {
        StorageItem* item = &ownItem(state, userId, id);
        if (!out.contains(item)) out << item;
    }
    return out;
}

HttpResponse itemsAnswer(ServerState& state, const QList<StorageItem*>& items) {
    QJsonArray out;
    for (const StorageItem* i : items) out.append(storageItemJson(*i, state.baseUrl));
    return jsonResponse(out);
}

void purge(ServerState& state, const QString& userId, const QStringList& ids) {
    for (const QString& id : ids) {
        state.storage.remove(id);
        announcePurged(state, userId, id);
    }
}

StorageQuery readQuery(const HttpRequest& request) {
    StorageQuery q;
    auto value = [&](const char* key) {
        return request.query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    q.text = value("q").trimmed();
    static const QSet<QString> known = {"note",  "image",      "video",   "audio", "pdf",  "word",
                                        "excel", "powerPoint", "archive", "link",  "other"};
    for (const QString& t : value("types").split(u',', Qt::SkipEmptyParts)) {
        if (!known.contains(t.trimmed()))
            throw HttpError{400, QStringLiteral("Unknown type '%1'").arg(t)};
        q.types << t.trimmed();
    }
    q.tags = StorageStore::normalizedTags(value("tags").split(u',', Qt::SkipEmptyParts));
    q.from = timeQuery(request, "from");
    q.to = timeQuery(request, "to");
    q.before = timeQuery(request, "before");
    const QString trash = value("trash");
    if (!trash.isEmpty() && trash != u"true" && trash != u"false")
        throw HttpError{400, QStringLiteral("Query 'trash' must be true or false")};
    q.trash = trash == u"true";
    return q;
}

// Stores the bytes of an uploaded file and keeps it waiting for its item.
HttpResponse acceptUpload(ServerState& state, const QString& userId, const QString& fileName,
                          QString contentType, QByteArray data) {
    if (!state.storage.fits(userId, data.size())) throw HttpError{413, kQuotaRefusal};
    if (contentType.isEmpty()) contentType = QStringLiteral("application/octet-stream");
    StoredFile f;
    f.fileName = fileName;
    f.contentType = contentType;
    if (contentType.startsWith(u"image/")) f.thumbnail = thumbnailPng(data);
    f.data = std::move(data);
    const StoredFile& stored = saveUpload(state, std::move(f));
    const QString key = state.storage.addPendingUpload(
        {userId, stored.id, stored.fileName, stored.contentType, stored.size});
    return jsonResponse(QJsonObject{{"fileKey", key},
                                    {"fileName", stored.fileName},
                                    {"contentType", stored.contentType},
                                    {"sizeBytes", stored.size}});
}

StorageFile fileFromUpload(ServerState& state, const QString& userId, const QJsonValue& value) {
    if (!value.isObject()) throw HttpError{400, QStringLiteral("Field 'files' must hold objects")};
    const QJsonObject o = value.toObject();
    const auto upload = state.storage.takePendingUpload(userId, textField(o, "fileKey"));
    if (!upload) throw HttpError{400, QStringLiteral("Tệp tải lên không tồn tại hoặc đã dùng")};
    const StoredFile* stored = state.store.file(upload->fileId);
    StorageFile f{state.store.newId(QStringLiteral("sf")),
                  optionalTextField(o, "fileName").isEmpty() ? upload->fileName
                                                             : optionalTextField(o, "fileName"),
                  upload->contentType,
                  QStringLiteral("api/files/%1").arg(upload->fileId),
                  stored && !stored->thumbnail.isEmpty() ? stored->id : QString(),
                  upload->sizeBytes,
                  std::nullopt,
                  optionalTextField(o, "waveform")};
    const QJsonValue duration = o.value("durationMs");
    if (duration.isDouble())
        f.durationMs = qint64(duration.toDouble());
    else if (!duration.isUndefined() && !duration.isNull())
        throw HttpError{400, QStringLiteral("Field 'durationMs' must be a number")};
    return f;
}

StorageFile fileFromAttachment(ServerState& state, const Attachment& a) {
    StorageFile f{state.store.newId(QStringLiteral("sf")),
                  a.fileName,
                  a.contentType,
                  a.url,
                  {},
                  a.sizeBytes,
                  a.durationMs,
                  a.waveform};
    const StoredFile* stored = state.store.file(a.id);
    if (stored && !stored->thumbnail.isEmpty()) f.thumbnailFileId = stored->id;
    return f;
}

void registerStorageUploadRoutes(ServerState& state) {
    Router& r = state.router;
    r.post("api/storage/upload", Access::User,
           [&state](const HttpRequest& request, const QString& userId) {
               const QList<FormPart> parts = parseMultipart(request);
               const FormPart* file = findPart(parts, QStringLiteral("file"));
               if (!file || file->fileName.isEmpty())
                   throw HttpError{400, QStringLiteral("Thiếu tệp tải lên")};
               return acceptUpload(state, userId, file->fileName,
                                   QString::fromUtf8(file->contentType), file->data);
           });

    r.post("api/storage/upload/init", Access::User,
           [&state](const HttpRequest& request, const QString& userId) {
               const QJsonObject body = bodyObject(request);
               const QJsonValue size = body.value("fileSize");
               if (!size.isDouble() || size.toDouble() < 0)
                   throw HttpError{400, QStringLiteral("Field 'fileSize' must be a number")};
               const auto fileSize = qint64(size.toDouble());
               if (!state.storage.fits(userId, fileSize)) throw HttpError{413, kQuotaRefusal};
               const QString id =
                   state.storage.startChunked({userId,
                                               textField(body, "fileName"),
                                               optionalTextField(body, "contentType"),
                                               fileSize,
                                               0,
                                               {}});
               return jsonResponse(QJsonObject{{"uploadId", id}, {"chunkSize", kChunkSize}});
           });

    r.post("api/storage/upload/complete", Access::User,
           [&state](const HttpRequest& request, const QString& userId) {
               const QString id = textField(bodyObject(request), "uploadId");
               ChunkedUpload* upload = state.storage.chunked(id);
               if (!upload || upload->ownerId != userId)
                   throw HttpError{404, QStringLiteral("Phiên tải lên không tồn tại")};
               const ChunkedUpload done = std::move(*upload);
               state.storage.endChunked(id);
               if (done.data.size() != done.fileSize)
                   throw HttpError{400, QStringLiteral("Tệp tải lên chưa đủ dữ liệu")};
               return acceptUpload(state, userId, done.fileName, done.contentType, done.data);
           });
}

void registerItemRoutes(ServerState& state) {
    Router& r = state.router;
    r.get(
        "api/storage/items", Access::User,
        [&state](const HttpRequest& request, const QString& userId) {
            const int pageSize =
                intQuery(request, "pageSize", 1, kMaxPageSize).value_or(kDefaultPageSize);
            const QList<const StorageItem*> all = state.storage.list(userId, readQuery(request));
            QJsonArray items;
            for (const StorageItem* i : all.mid(0, pageSize))
                items.append(storageItemJson(*i, state.baseUrl));
            return jsonResponse(QJsonObject{{"items", items}, {"hasMore", all.size() > pageSize}});
        });

    r.post("api/storage/items", Access::User,
           [&state](const HttpRequest& request, const QString& userId) {
               const QJsonObject body = bodyObject(request);
               StorageItem item;
               item.ownerId = userId;
               item.content = contentField(body);
               item.tags = tagsField(body);
               const QJsonValue files = body.value("files");
               if (!files.isUndefined() && !files.isNull())
                   for (const QJsonValue& v : arrayField(body, "files"))
                       item.files << fileFromUpload(state, userId, v);
               if (!item.content && item.files.isEmpty())
                   throw HttpError{400, QStringLiteral("Mục lưu cần ghi chú hoặc tệp")};
               const StorageItem& saved = state.storage.add(std::move(item));
               announce(state, saved);
               return jsonResponse(storageItemJson(saved, state.baseUrl));
           });

    r.post("api/storage/items/{id}/update", Access::User,
           [&state](const HttpRequest& request, const QString& userId) {
               StorageItem& item = ownItem(state, userId, request.param("id"));
               const QJsonObject body = bodyObject(request);
               const auto content = contentField(body);
               if (!content && item.files.isEmpty())
                   throw HttpError{400, QStringLiteral("Ghi chú không được để trống")};
               item.content = content;
               item.tags = tagsField(body);
               item.editedAt = state.clock.now();
               announce(state, item);
               return jsonResponse(storageItemJson(item, state.baseUrl));
           });

    auto moveToTrash = [&state](StorageItem& item, bool deleted) {
        if (item.isDeleted == deleted) return;
        item.isDeleted = deleted;
        item.deletedAt = deleted ? state.clock.now() : QDateTime();
        announce(state, item);
    };
    for (const bool deleted : {true, false}) {
        const QString verb = deleted ? QStringLiteral("delete") : QStringLiteral("restore");
        r.post("api/storage/items/{id}/" + verb, Access::User,
               [&state, moveToTrash, deleted](const HttpRequest& request, const QString& userId) {
                   StorageItem& item = ownItem(state, userId, request.param("id"));
                   moveToTrash(item, deleted);
                   return jsonResponse(storageItemJson(item, state.baseUrl));
               });
        r.post("api/storage/batch/" + verb, Access::User,
               [&state, moveToTrash, deleted](const HttpRequest& request, const QString& userId) {
                   const QList<StorageItem*> items = batchItems(state, userId, bodyObject(request));
                   for (StorageItem* item : items) moveToTrash(*item, deleted);
                   return itemsAnswer(state, items);
               });
    }

    r.post("api/storage/items/{id}/purge", Access::User,
           [&state](const HttpRequest& request, const QString& userId) {
               purge(state, userId, {ownItem(state, userId, request.param("id")).id});
               return HttpResponse::noContent();
           });
    r.post("api/storage/batch/purge", Access::User,
           [&state](const HttpRequest& request, const QString& userId) {
               QStringList ids;
               for (const StorageItem* i : batchItems(state, userId, bodyObject(request)))
                   ids << i->id;
               purge(state, userId, ids);
               return HttpResponse::noContent();
           });
    r.post("api/storage/trash/empty", Access::User,
           [&state](const HttpRequest&, const QString& userId) {
               QStringList ids;
               for (const StorageItem* i : state.storage.itemsOf(userId))
                   if (i->isDeleted) ids << i->id;
               purge(state, userId, ids);
               return jsonResponse(QJsonObject{{"purged", ids.size()}});
           });

    r.post("api/storage/batch/tags", Access::User,
           [&state](const HttpRequest& request, const QString& userId) {
               const QJsonObject body = bodyObject(request);
               const QList<StorageItem*> items = batchItems(state, userId, body);
               const QStringList tags = tagsField(body);
               if (tags.isEmpty()) throw HttpError{400, QStringLiteral("Chưa có tag nào")};
               for (StorageItem* item : items) {
                   const QStringList merged = StorageStore::normalizedTags(item->tags + tags);
                   if (merged.size() > StorageStore::kMaxTags)
                       throw HttpError{
                           400,
                           QStringLiteral("Mỗi mục có tối đa %1 tag").arg(StorageStore::kMaxTags)};
               }
               for (StorageItem* item : items) {
                   item->tags = StorageStore::normalizedTags(item->tags + tags);
                   announce(state, *item);
               }
               return itemsAnswer(state, items);
           });
}

void registerOverviewRoutes(ServerState& state) {
    Router& r = state.router;
    r.get("api/storage/tags", Access::User, [&state](const HttpRequest&, const QString& userId) {
        state.storage.purgeExpired(userId);
        QList<QPair<QString, int>> counts;  // first spelling seen, count
        for (const StorageItem* i : state.storage.itemsOf(userId)) {
            if (i->isDeleted) continue;
            for (const QString& tag : i->tags) {
                auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) {
                    return c.first.compare(tag, Qt::CaseInsensitive) == 0;
                });
                if (it == counts.end())
                    counts.append({tag, 1});
                else
                    ++it->second;
            }
        }
        std::stable_sort(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        QJsonArray out;
        for (const auto& [name, count] : counts)
            out.append(QJsonObject{{"name", name}, {"count", count}});
        return jsonResponse(out);
    });

    r.get("api/storage/usage", Access::User, [&state](const HttpRequest&, const QString& userId) {
        state.storage.purgeExpired(userId);
        return jsonResponse(QJsonObject{{"usedBytes", state.storage.usedBytes(userId)},
                                        {"quotaBytes", state.storage.quotaBytes(userId)},
                                        {"trashDays", StorageStore::kTrashDays}});
    });
}

void registerChatBridgeRoutes(ServerState& state) {
    Router& r = state.router;
    r.post("api/storage/from-message", Access::User,
           [&state](const HttpRequest& request, const QString& userId) {
               const QJsonObject body = bodyObject(request);
               const Message* m = state.store.message(textField(body, "messageId"));
               if (!m) throw HttpError{404, QStringLiteral("Không tìm thấy tin nhắn")};
               memberConversation(state, m->conversationId, userId);
               if (m->isDeleted) throw HttpError{400, QStringLiteral("Tin nhắn đã bị thu hồi")};
               const QString attachmentId = optionalTextField(body, "attachmentId");
               StorageItem item;
               item.ownerId = userId;
               item.sourceMessageId = m->id;
               item.sourceConversationId = m->conversationId;
               for (const Attachment& a : m->attachments)
                   if (attachmentId.isEmpty() || a.id == attachmentId)
                       item.files << fileFromAttachment(state, a);
               if (!attachmentId.isEmpty() && item.files.isEmpty())
                   throw HttpError{404, QStringLiteral("Không tìm thấy tệp đính kèm")};
               if (attachmentId.isEmpty() && !m->content.trimmed().isEmpty())
                   item.content = m->content;
               if (!item.content && item.files.isEmpty())
                   throw HttpError{400, QStringLiteral("Tin nhắn không có nội dung để lưu")};
               qint64 size = 0;
               for (const StorageFile& f : item.files) size += f.sizeBytes;
               if (!state.storage.fits(userId, size)) throw HttpError{413, kQuotaRefusal};
               const StorageItem& saved = state.storage.add(std::move(item));
               announce(state, saved);
               return jsonResponse(storageItemJson(saved, state.baseUrl));
           });

    // Copies the item's files into a conversation; the client then announces them there.
    r.post("api/storage/items/{id}/to-chat", Access::User,
           [&state](const HttpRequest& request, const QString& userId) {
               const StorageItem& item = ownItem(state, userId, request.param("id"));
               const QJsonObject body = bodyObject(request);
               const Conversation& c =
                   memberConversation(state, textField(body, "conversationId"), userId);
               if (c.isLocked)
                   throw HttpError{403, QStringLiteral("Nhóm đã bị đóng, không thể gửi tin nhắn")};
               const QString fileId = optionalTextField(body, "fileId");
               QJsonArray out;
               for (const StorageFile& f : item.files) {
                   if (!fileId.isEmpty() && f.id != fileId) continue;
                   // The copy keeps the stored file's id, so its thumbnail is found again.
                   const QString stored = f.url.startsWith(u"api/files/")
                                              ? f.url.mid(10).section(u'/', 0, 0)
                                              : QString();
                   const Attachment a{
                       stored.isEmpty() ? state.store.newId(QStringLiteral("a")) : stored,
                       f.fileName,
                       f.contentType,
                       f.url,
                       f.sizeBytes,
                       f.durationMs,
                       f.waveform};
                   out.append(attachmentJson(a, state.baseUrl));
               }
               if (out.isEmpty())
                   throw HttpError{fileId.isEmpty() ? 400 : 404,
                                   QStringLiteral("Mục này không có tệp để gửi")};
               return jsonResponse(out);
           });
}

}  // namespace

// A chunk of a storage upload: the chunk route is shared with chat uploads, which hand over the
// upload ids that are not theirs.
HttpResponse takeStorageChunk(ServerState& state, const QList<FormPart>& parts,
                              const QString& userId) {
    const FormPart* chunk = findPart(parts, QStringLiteral("chunk"));
    const FormPart* id = findPart(parts, QStringLiteral("uploadId"));
    const FormPart* index = findPart(parts, QStringLiteral("chunkIndex"));
    if (!chunk || !id || !index)
        throw HttpError{400, QStringLiteral("Thiếu chunk, uploadId hoặc chunkIndex")};
    ChunkedUpload* upload = state.storage.chunked(QString::fromUtf8(id->data));
    if (!upload || upload->ownerId != userId)
        throw HttpError{404, QStringLiteral("Phiên tải lên không tồn tại")};
    if (index->data.toInt() != upload->nextChunk)
        throw HttpError{400, QStringLiteral("Chunk không đúng thứ tự")};
    if (chunk->data.size() > kChunkSize ||
        upload->data.size() + chunk->data.size() > upload->fileSize)
        throw HttpError{400, QStringLiteral("Chunk vượt quá kích thước tệp")};
    upload->data += chunk->data;
    ++upload->nextChunk;
    return HttpResponse::noContent();
}

void registerStorageRoutes(ServerState& state) {
    registerStorageUploadRoutes(state);
    registerItemRoutes(state);
    registerOverviewRoutes(state);
    registerChatBridgeRoutes(state);
}

}  // namespace devserver
