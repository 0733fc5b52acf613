// Item operations of the personal storage: create (note, files, voice), edit, tag, trash,
// restore, purge, empty the trash and forward into a conversation.
#include <cmath>
#include <exception>

#include "models/message_requests.h"
#include "services/api_exception.h"
#include "services/api_service.h"
#include "services/signalr_service.h"
#include "viewmodels/failure_text.h"
#include "viewmodels/storage_vm.h"

namespace {

QStringList idsOf(const QList<StorageItemDto>& items) {
    QStringList out;
    for (const StorageItemDto& i : items) out << i.id;
    return out;
}

}  // namespace

QCoro::Task<QList<StorageUploadDto>> StorageVM::uploadGroup(QList<UploadSource> files) {
    if (files.isEmpty()) co_return {};
    qint64 total = 0;
    for (const UploadSource& f : files) total += f.fileSize;
    QPointer<StorageVM> self(this);
    publish({.uploadProgress = std::optional<double>(0.0)});
    QList<StorageUploadDto> out;
    qint64 done = 0;
    // Rethrown outside the handler: g++ 12 mishandles a bare rethrow inside a coroutine.
    std::exception_ptr failure;
    try {
        for (const UploadSource& file : files) {
            const qint64 base = done;
            ApiService::UploadProgress progress = [self, base, total](qint64 sent, qint64) {
                if (!self || total <= 0) return;
                const double p =
                    std::floor(100.0 * double(std::min(base + sent, total)) / double(total)) /
                    100.0;
                if (self->m_state.uploadProgress != p)
                    self->publish({.uploadProgress = std::optional<double>(p)});
            };
            StorageUploadDto uploaded = co_await m_api.uploadStorageFile(file, progress);
            out.append(uploaded);
            done += file.fileSize;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) publish({.uploadProgress = std::optional<double>()});
    if (failure) std::rethrow_exception(failure);
    co_return out;
}

QCoro::Task<void> StorageVM::send(QString text) {
    text = text.trimmed();
    const QList<UploadSource> pending = m_state.pendingFiles;
    const QStringList tags = m_state.pendingTags;
    if ((text.isEmpty() && pending.isEmpty()) || m_state.uploadProgress) co_return;
    // Each document is an item of its own; the pictures and videos go together, last, with the
    // note.
    QList<QList<UploadSource>> groups;
    QList<UploadSource> media;
    for (const UploadSource& f : pending) {
        if (f.isMedia())
            media << f;
        else
            groups.append({f});
    }
    if (!media.isEmpty() || groups.isEmpty()) groups.append(media);
    publish({.pendingFiles = QList<UploadSource>(), .pendingTags = QStringList()});
    QPointer<StorageVM> self(this);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        std::exception_ptr failure;
        try {
            const QList<UploadSource> group = groups[g];
            const QList<StorageUploadDto> uploads = co_await uploadGroup(group);
            if (!self) co_return;
            std::optional<QString> content;
            if (g == groups.size() - 1 && !text.isEmpty()) content = text;
            const StorageItemDto item = co_await m_api.createStorageItem(uploads, content, tags);
            if (!self) co_return;
            upsert(item, true);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) continue;
        if (self) {
            QList<UploadSource> back;
            for (qsizetype r = g; r < groups.size(); ++r) back.append(groups[r]);
            publish({.pendingFiles = std::move(back), .pendingTags = tags});
        }
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> StorageVM::sendVoice(StorageVoiceClip clip) {
    if (m_state.uploadProgress) co_return;
    QPointer<StorageVM> self(this);
    const QList<UploadSource> files{clip.file};
    const QList<StorageUploadDto> uploads = co_await uploadGroup(files);
    if (!self || uploads.isEmpty()) co_return;
    const StorageUploadDto voice = uploads.first().withVoice(clip.duration, clip.waveform);
    const QList<StorageUploadDto> entries{voice};
    const StorageItemDto item =
        co_await m_api.createStorageItem(entries, std::nullopt, QStringList());
    if (self) upsert(item, true);
}

QCoro::Task<void> StorageVM::update(StorageItemDto item, std::optional<QString> content,
                                    QStringList tags) {
    QPointer<StorageVM> self(this);
    const StorageItemDto changed = co_await m_api.updateStorageItem(item.id, content, tags);
    if (self) upsert(changed);
}

QCoro::Task<void> StorageVM::remove(StorageItemDto item) {
    QPointer<StorageVM> self(this);
    const StorageItemDto changed = co_await m_api.deleteStorageItem(item.id);
    if (self) upsert(changed);
}

QCoro::Task<void> StorageVM::restore(StorageItemDto item) {
    QPointer<StorageVM> self(this);
    const StorageItemDto changed = co_await m_api.restoreStorageItem(item.id);
    if (self) upsert(changed);
}

QCoro::Task<void> StorageVM::purge(StorageItemDto item) {
    QPointer<StorageVM> self(this);
    co_await m_api.purgeStorageItem(item.id);
    if (self) removeId(item.id);
}

QCoro::Task<void> StorageVM::deleteMany(QList<StorageItemDto> items) {
    QPointer<StorageVM> self(this);
    const QList<StorageItemDto> changed = co_await m_api.deleteStorageItems(idsOf(items));
    if (self) upsertAll(changed);
}

QCoro::Task<void> StorageVM::restoreMany(QList<StorageItemDto> items) {
    QPointer<StorageVM> self(this);
    const QList<StorageItemDto> changed = co_await m_api.restoreStorageItems(idsOf(items));
    if (self) upsertAll(changed);
}

QCoro::Task<void> StorageVM::purgeMany(QList<StorageItemDto> items) {
    QPointer<StorageVM> self(this);
    const QStringList ids = idsOf(items);
    co_await m_api.purgeStorageItems(ids);
    if (!self) co_return;
    for (const QString& id : ids) removeId(id);
}

QCoro::Task<void> StorageVM::addTags(QList<StorageItemDto> items, QStringList tags) {
    QPointer<StorageVM> self(this);
    const QList<StorageItemDto> changed = co_await m_api.addStorageTags(idsOf(items), tags);
    if (self) upsertAll(changed);
}

QCoro::Task<qint64> StorageVM::emptyTrash() {
    QPointer<StorageVM> self(this);
    const qint64 purged = co_await m_api.emptyStorageTrash();
    if (self && m_state.filter.trash) publish({.items = QList<StorageItemDto>(), .hasMore = false});
    co_return purged;
}

QCoro::Task<bool> StorageVM::sendText(QString conversationId, QString text) {
    const SendMessageRequest request = SendMessageRequest::text(conversationId, text);
    const bool ok = co_await m_hub.sendMessage(request);
    co_return ok;
}

QCoro::Task<bool> StorageVM::forward(StorageItemDto item, QString conversationId, QString note) {
    const QString caption = !note.isEmpty() ? note : item.content.value_or(QString());
    if (!item.files.isEmpty()) {
        const QList<AttachmentDto> copies =
            co_await m_api.copyStorageItemToChat(item.id, conversationId, std::nullopt);
        std::optional<QString> announced;
        if (!caption.isEmpty()) announced = caption;
        const bool ok = co_await m_hub.notifyFilesUploaded(conversationId, copies, announced);
        co_return ok;
    }
    const bool sent = co_await sendText(conversationId, item.content.value_or(QString()));
    if (!sent || note.isEmpty()) co_return sent;
    const bool second = co_await sendText(conversationId, note);
    co_return second;
}

// ------------------------------------------------------------------ for QML

QCoro::Task<QVariantMap> StorageVM::answer(Call call) {
    QVariantMap out;
    try {
        const QVariant value = co_await call();
        out.insert(QStringLiteral("ok"), true);
        out.insert(QStringLiteral("value"), value);
    } catch (const std::exception& e) {
        out.insert(QStringLiteral("ok"), false);
        // Only the server's own words are shown; the screen falls back to its own text.
        if (dynamic_cast<const ApiException*>(&e))
            out.insert(QStringLiteral("error"), failureTextOf(e));
    }
    co_return out;
}

QCoro::QmlTask StorageVM::reload() {
    return answer([this]() -> QCoro::Task<QVariant> {
        co_await load();
        co_return QVariant();
    });
}

void StorageVM::loadOlderItems() {
    loadOlder();
}

QCoro::QmlTask StorageVM::sendNote(const QString& text) {
    return answer([this, text]() -> QCoro::Task<QVariant> {
        co_await send(text);
        co_return QVariant();
    });
}

QCoro::QmlTask StorageVM::sendVoiceFile(const QString& path, qint64 durationMs,
                                        const QString& waveform) {
    StorageVoiceClip clip{UploadSource::fromFile(path),
                          std::chrono::microseconds(durationMs * 1000), waveform};
    return answer([this, clip]() -> QCoro::Task<QVariant> {
        co_await sendVoice(clip);
        co_return QVariant();
    });
}

QCoro::QmlTask StorageVM::updateItem(const QString& id, const QString& content,
                                     const QStringList& tags) {
    const QList<StorageItemDto> items = itemsOf({id});
    std::optional<QString> note;
    if (!content.trimmed().isEmpty()) note = content.trimmed();
    return answer([this, items, note, tags]() -> QCoro::Task<QVariant> {
        if (items.isEmpty()) co_return QVariant();
        const StorageItemDto item = items.first();
        co_await update(item, note, tags);
        co_return QVariant();
    });
}

QCoro::QmlTask StorageVM::deleteItems(const QStringList& ids) {
    const QList<StorageItemDto> items = itemsOf(ids);
    return answer([this, items]() -> QCoro::Task<QVariant> {
        if (items.size() == 1)
            co_await remove(items.first());
        else if (!items.isEmpty())
            co_await deleteMany(items);
        co_return QVariant(int(items.size()));
    });
}

QCoro::QmlTask StorageVM::restoreItems(const QStringList& ids) {
    const QList<StorageItemDto> items = itemsOf(ids);
    return answer([this, items]() -> QCoro::Task<QVariant> {
        if (items.size() == 1)
            co_await restore(items.first());
        else if (!items.isEmpty())
            co_await restoreMany(items);
        co_return QVariant(int(items.size()));
    });
}

QCoro::QmlTask StorageVM::purgeItems(const QStringList& ids) {
    const QList<StorageItemDto> items = itemsOf(ids);
    return answer([this, items]() -> QCoro::Task<QVariant> {
        if (items.size() == 1)
            co_await purge(items.first());
        else if (!items.isEmpty())
            co_await purgeMany(items);
        co_return QVariant(int(items.size()));
    });
}

QCoro::QmlTask StorageVM::addTagsTo(const QStringList& ids, const QStringList& tags) {
    const QList<StorageItemDto> items = itemsOf(ids);
    return answer([this, items, tags]() -> QCoro::Task<QVariant> {
        if (!items.isEmpty() && !tags.isEmpty()) co_await addTags(items, tags);
        co_return QVariant(int(items.size()));
    });
}

QCoro::QmlTask StorageVM::emptyTrashNow() {
    return answer([this]() -> QCoro::Task<QVariant> {
        const qint64 purged = co_await emptyTrash();
        co_return QVariant(purged);
    });
}

QCoro::QmlTask StorageVM::forwardItems(const QStringList& ids, const QString& conversationId,
                                       const QString& note) {
    const QList<StorageItemDto> items = itemsOf(ids);
    return answer([this, items, conversationId, note]() -> QCoro::Task<QVariant> {
        if (items.size() == 1) {
            const bool ok = co_await forward(items.first(), conversationId, note);
            co_return QVariant(ok);
        }
        for (const StorageItemDto& item : items) {
            const bool ok = co_await forward(item, conversationId);
            if (!ok) co_return QVariant(false);
        }
        if (note.isEmpty()) co_return QVariant(true);
        const bool ok = co_await sendText(conversationId, note);
        co_return QVariant(ok);
    });
}
