// Attachment uploads: one multipart request up to 4 MiB, init / chunk / complete above. Chunks
// go straight to a file on disk, so a large upload never sits whole in the server's memory.
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QUuid>
#include <memory>

#include "images.h"
#include "json_views.h"
#include "multipart.h"
#include "server_state.h"

namespace devserver {

namespace {

constexpr qint64 kSingleRequestLimit = 4LL * 1024 * 1024;
constexpr qint64 kChunkSize = 4LL * 1024 * 1024;
constexpr qint64 kMaxFileBytes = 2LL * 1024 * 1024 * 1024;
constexpr qint64 kMaxThumbnailSource = 30LL * 1024 * 1024;

}  // namespace

struct UploadSession {
    QString userId;
    QString conversationId;
    QString fileName;
    QString contentType;
    qint64 fileSize = 0;
    qint64 received = 0;
    int nextIndex = 0;
    std::unique_ptr<QTemporaryFile> file;  // removed with the session unless completed
};

namespace {

QString cleanFileName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) throw HttpError{400, QStringLiteral("Thiếu tên tệp")};
    if (trimmed.size() > 255) throw HttpError{400, QStringLiteral("Tên tệp quá dài")};
    return trimmed;
}

QString folderOf(const ServerState& state) {
    return state.options.dataDir.isEmpty() ? QDir::tempPath() : state.options.dataDir;
}

QJsonObject attachmentAnswer(ServerState& state, const StoredFile& f) {
    const Attachment a{
        f.id,         f.fileName, f.contentType, QStringLiteral("api/files/%1").arg(f.id), f.size,
        std::nullopt, {}};
    return attachmentJson(a, state.baseUrl);
}

QByteArray thumbnailFor(const QString& contentType, const QByteArray& data) {
    if (!contentType.startsWith(QLatin1String("image/")) || data.size() > kMaxThumbnailSource)
        return {};
    return thumbnailPng(data);
}

UploadSession& sessionOf(ServerState& state, const QString& uploadId, const QString& userId) {
    const auto& sessions = state.uploads;
    const auto it = sessions.constFind(uploadId);
    // Another user's upload is answered as unknown: its id tells nothing.
    if (it == sessions.constEnd() || (*it)->userId != userId)
        throw HttpError{404, QStringLiteral("Không tìm thấy phiên tải lên")};
    return **it;
}

QString field(const QList<FormPart>& parts, const char* name) {
    const FormPart* part = findPart(parts, QLatin1String(name));
    if (!part) throw HttpError{400, QStringLiteral("Thiếu trường '%1'").arg(QLatin1String(name))};
    return QString::fromUtf8(part->data);
}

HttpResponse singleUpload(ServerState& state, const HttpRequest& request, const QString& userId) {
    const QList<FormPart> parts = parseMultipart(request);
    const FormPart* file = findPart(parts, QStringLiteral("file"));
    if (!file || file->fileName.isEmpty())
        throw HttpError{400, QStringLiteral("Thiếu tệp trong trường 'file'")};
    if (file->data.size() > kSingleRequestLimit)
        throw HttpError{413, QStringLiteral("Tệp lớn hơn 4 MB phải tải lên theo từng phần")};
    memberConversation(state, field(parts, "conversationId"), userId);
    StoredFile stored;
    stored.fileName = cleanFileName(file->fileName);
    stored.contentType = file->contentType.isEmpty()
                             ? QStringLiteral("application/octet-stream")
                             : QString::fromLatin1(file->contentType).toLower();
    stored.data = file->data;
    stored.thumbnail = thumbnailFor(stored.contentType, stored.data);
    return jsonResponse(attachmentAnswer(state, saveUpload(state, std::move(stored))));
}

HttpResponse initUpload(ServerState& state, const HttpRequest& request, const QString& userId) {
    const QJsonObject body = bodyObject(request);
    const QString conversationId = textField(body, "conversationId");
    memberConversation(state, conversationId, userId);
    const QJsonValue size = body.value("fileSize");
    if (!size.isDouble() || size.toDouble() < 1 || size.toDouble() != double(size.toInteger()))
        throw HttpError{400, QStringLiteral("Field 'fileSize' must be a positive integer")};
    if (size.toInteger() > kMaxFileBytes) throw HttpError{413, QStringLiteral("Tệp quá lớn")};
    auto session = std::make_shared<UploadSession>();
    session->userId = userId;
    session->conversationId = conversationId;
    session->fileName = cleanFileName(textField(body, "fileName"));
    session->contentType = optionalTextField(body, "contentType").toLower();
    if (session->contentType.isEmpty())
        session->contentType = QStringLiteral("application/octet-stream");
    session->fileSize = size.toInteger();
    session->file =
        std::make_unique<QTemporaryFile>(QDir(folderOf(state)).filePath("upload-XXXXXX"));
    if (!session->file->open()) throw HttpError{500, QStringLiteral("Không tạo được tệp tạm")};
    const QString uploadId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    state.uploads.insert(uploadId, session);
    return jsonResponse(QJsonObject{{"uploadId", uploadId}, {"chunkSize", kChunkSize}});
}

HttpResponse takeChunk(ServerState& state, const HttpRequest& request, const QString& userId) {
    const QList<FormPart> parts = parseMultipart(request);
    const FormPart* id = findPart(parts, QStringLiteral("uploadId"));
    if (id && state.storage.chunked(QString::fromUtf8(id->data)))
        return takeStorageChunk(state, parts, userId);
    UploadSession& s = sessionOf(state, field(parts, "uploadId"), userId);
    bool ok = false;
    const int index = field(parts, "chunkIndex").toInt(&ok);
    if (!ok || index != s.nextIndex)
        throw HttpError{400, QStringLiteral("chunkIndex phải là %1").arg(s.nextIndex)};
    const FormPart* chunk = findPart(parts, QStringLiteral("chunk"));
    if (!chunk || chunk->data.isEmpty())
        throw HttpError{400, QStringLiteral("Thiếu dữ liệu trong trường 'chunk'")};
    const qint64 left = s.fileSize - s.received;
    // Every chunk but the last one is exactly the agreed size.
    if (chunk->data.size() > kChunkSize || chunk->data.size() > left ||
        (chunk->data.size() < kChunkSize && chunk->data.size() != left))
        throw HttpError{400, QStringLiteral("Kích thước phần không hợp lệ")};
    if (s.file->write(chunk->data) != chunk->data.size())
        throw HttpError{500, QStringLiteral("Không lưu được tệp")};
    s.received += chunk->data.size();
    s.nextIndex += 1;
    return jsonResponse(QJsonObject{{"received", s.received}});
}

HttpResponse completeUpload(ServerState& state, const HttpRequest& request, const QString& userId) {
    const QString uploadId = textField(bodyObject(request), "uploadId");
    UploadSession& s = sessionOf(state, uploadId, userId);
    if (s.received != s.fileSize)
        throw HttpError{
            400,
            QStringLiteral("Tệp chưa tải lên đủ (%1/%2 byte)").arg(s.received).arg(s.fileSize)};
    s.file->flush();
    StoredFile stored;
    stored.fileName = s.fileName;
    stored.contentType = s.contentType;
    stored.size = s.fileSize;
    if (state.options.dataDir.isEmpty()) {
        // Without a data folder files live in memory, like single uploads; the temporary file goes.
        s.file->seek(0);
        stored.data = s.file->readAll();
    } else {
        s.file->setAutoRemove(false);
        stored.diskPath = s.file->fileName();
    }
    if (s.contentType.startsWith(QLatin1String("image/")) && s.fileSize <= kMaxThumbnailSource)
        stored.thumbnail = thumbnailPng(fileContent(stored));
    s.file->close();
    const QJsonObject answer = attachmentAnswer(state, state.store.addFile(std::move(stored)));
    state.uploads.remove(uploadId);
    return jsonResponse(answer);
}

}  // namespace

void registerUploadRoutes(ServerState& state) {
    Router& r = state.router;
    auto bind =
        [&state](HttpResponse (*handler)(ServerState&, const HttpRequest&, const QString&)) {
            return [&state, handler](const HttpRequest& request, const QString& userId) {
                return handler(state, request, userId);
            };
        };
    r.post("api/files/upload", Access::User, bind(singleUpload));
    r.post("api/files/upload/init", Access::User, bind(initUpload));
    r.post("api/files/upload/chunk", Access::User, bind(takeChunk));
    r.post("api/files/upload/complete", Access::User, bind(completeUpload));
}

}  // namespace devserver
