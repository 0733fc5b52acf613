// Uploads of the endpoint catalogue: one request up to 4 MiB, init / chunks / complete above.
#include <QPointer>

#include "services/api_service.h"
#include "services/api_support.h"

using namespace api_support;

namespace {

constexpr qint64 kSingleRequestLimit = 4 * 1024 * 1024;
constexpr qint64 kReadBlock = 4 * 1024 * 1024;
constexpr int kCompleteReceiveMs = 120'000;

const char* const kUploadFailed = "Lỗi tải file lên";

std::runtime_error unreadable(const UploadSource& source) {
    return std::runtime_error("cannot read " + source.name.toStdString());
}

std::unique_ptr<QIODevice> openSource(const UploadSource& source) {
    std::unique_ptr<QIODevice> device = source.openRead ? source.openRead() : nullptr;
    if (!device || !device->isReadable()) throw unreadable(source);
    return device;
}

// The next block of at most `size` bytes; empty at the end of the source.
QByteArray readBlock(QIODevice& device, const UploadSource& source, qint64 size) {
    QByteArray block(size, Qt::Uninitialized);
    const qint64 read = device.read(block.data(), size);
    if (read < 0) throw unreadable(source);
    block.truncate(read);
    return block;
}

QByteArray readAll(const UploadSource& source) {
    std::unique_ptr<QIODevice> device = openSource(source);
    QByteArray all;
    for (;;) {
        const QByteArray block = readBlock(*device, source, kReadBlock);
        if (block.isEmpty()) return all;
        all += block;
    }
}

}  // namespace

QCoro::Task<QJsonObject> ApiService::_upload(QString path, UploadSource source,
                                             UploadProgress progress, FormFields fields) {
    if (source.fileSize > kSingleRequestLimit) {
        auto result = co_await _uploadInChunks(path, source, progress, fields);
        co_return result;
    }
    const QString fallback = QString::fromUtf8(kUploadFailed);
    HttpRequest request = post(path);
    // The form is rebuilt from these bytes when a request is repeated after a token refresh.
    request.multipart = fileForm(QString::fromUtf8("file"), source.name, source.mediaType(),
                                 readAll(source), fields);
    request.uploadProgress = progress;
    const QByteArray answer = co_await fetch(*this, std::move(request), fallback);
    auto result = objectOf(answer);
    co_return result;
}

QCoro::Task<QJsonObject> ApiService::_uploadInChunks(QString path, UploadSource source,
                                                     UploadProgress progress, FormFields fields) {
    QPointer<ApiService> self(this);
    const QString fallback = QString::fromUtf8(kUploadFailed);
    QJsonObject init;
    for (const auto& [name, value] : fields) init.insert(name, value);
    init.insert(QLatin1String("fileName"), source.name);
    init.insert(QLatin1String("contentType"), source.mediaType());
    init.insert(QLatin1String("fileSize"), source.fileSize);
    const QJsonObject started =
        objectOf(co_await fetch(*this, post(path + QString::fromUtf8("/init"), init), fallback));
    const QString uploadId = json_utils::toStr(started.value(QLatin1String("uploadId")));
    const qint64 chunkSize = json_utils::toInt(started.value(QLatin1String("chunkSize")), 0);
    if (chunkSize < 1)
        throw ApiException(fallback + QString::fromUtf8(" (chunkSize không hợp lệ)"));

    std::unique_ptr<QIODevice> device = openSource(source);
    QByteArray pending;
    qint64 sent = 0;
    int index = 0;
    bool atEnd = false;
    while (!atEnd || !pending.isEmpty()) {
        if (!atEnd && pending.size() < chunkSize) {
            const QByteArray block = readBlock(*device, source, kReadBlock);
            atEnd = block.isEmpty();
            pending += block;
            continue;
        }
        // Whole chunks while the buffer holds them, then the shorter rest at the end.
        const QByteArray chunk = pending.left(chunkSize);
        pending.remove(0, chunk.size());
        FormFields chunkFields;
        chunkFields.append({QString::fromUtf8("uploadId"), uploadId});
        chunkFields.append({QString::fromUtf8("chunkIndex"), QString::number(index)});
        HttpRequest request = post(QString::fromUtf8("api/files/upload/chunk"));
        request.multipart =
            fileForm(QString::fromUtf8("chunk"), QString::fromUtf8("chunk.bin"),
                     QString::fromLatin1(UploadSource::kDefaultMediaType), chunk, chunkFields);
        co_await fetch(*this, std::move(request), fallback);
        if (!self) throw ApiException(fallback);
        ++index;
        sent += chunk.size();
        if (progress) progress(sent, source.fileSize);
    }
    device->close();

    QJsonObject complete;
    complete.insert(QLatin1String("uploadId"), uploadId);
    HttpRequest request = post(path + QString::fromUtf8("/complete"), complete);
    request.receiveTimeoutMs = kCompleteReceiveMs;
    auto result = objectOf(co_await fetch(*this, std::move(request), fallback));
    co_return result;
}

QCoro::Task<AttachmentDto> ApiService::uploadFile(QString conversationId, UploadSource source,
                                                  UploadProgress progress) {
    FormFields fields;
    fields.append({QString::fromUtf8("conversationId"), conversationId});
    const QJsonObject answer = co_await _upload(QString::fromUtf8("api/files/upload"),
                                                std::move(source), std::move(progress), fields);
    auto result = record<AttachmentDto>(answer, QLatin1String("attachment"));
    co_return result;
}

QCoro::Task<StorageUploadDto> ApiService::uploadStorageFile(UploadSource source,
                                                            UploadProgress progress) {
    const QJsonObject answer = co_await _upload(QString::fromUtf8("api/storage/upload"),
                                                std::move(source), std::move(progress), {});
    auto result = record<StorageUploadDto>(answer, QLatin1String("storage upload"));
    co_return result;
}
