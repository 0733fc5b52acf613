// Stored files and their thumbnails; attachment files answer byte ranges for players.
#include <QDir>
#include <QFile>
#include <optional>

#include "server_state.h"

namespace devserver {

namespace {

struct ByteRange {
    qint64 first = 0;
    qint64 last = 0;  // inclusive
};

// One range of a "Range: bytes=…" header; absent when there is none or it is not understood
// (the whole file is served then). Throws 416 when the range lies outside the file.
std::optional<ByteRange> requestedRange(const HttpRequest& request, qint64 size) {
    const QByteArray header = request.header("range").trimmed();
    if (!header.startsWith("bytes=") || header.contains(',')) return std::nullopt;
    const QByteArray bounds = header.mid(6).trimmed();
    const qsizetype dash = bounds.indexOf('-');
    if (dash < 0) return std::nullopt;
    bool firstOk = false, lastOk = false;
    const qint64 first = bounds.left(dash).toLongLong(&firstOk);
    const qint64 last = bounds.mid(dash + 1).toLongLong(&lastOk);
    ByteRange range;
    if (dash == 0) {  // the last n bytes
        if (!lastOk || last <= 0) return std::nullopt;
        range = {qMax<qint64>(0, size - last), size - 1};
    } else if (!firstOk || first < 0) {
        return std::nullopt;
    } else {
        range = {first,
                 dash + 1 == bounds.size() ? size - 1 : (lastOk ? qMin(last, size - 1) : -1)};
        if (range.last < 0 && dash + 1 != bounds.size()) return std::nullopt;
    }
    if (range.first >= size || range.last < range.first)
        throw HttpError{416,
                        QStringLiteral("Khoảng byte không hợp lệ"),
                        {qMakePair(QByteArray("Content-Range"),
                                   QByteArray("bytes */") + QByteArray::number(size))}};
    return range;
}

QByteArray fileBytes(const StoredFile& f, qint64 offset, qint64 length) {
    if (f.diskPath.isEmpty()) return f.data.mid(offset, length);
    QFile file(f.diskPath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        throw HttpError{500, QStringLiteral("Không đọc được tệp")};
    return file.read(length);
}

}  // namespace

QByteArray fileContent(const StoredFile& f) {
    if (f.diskPath.isEmpty()) return f.data;
    QFile file(f.diskPath);
    if (!file.open(QIODevice::ReadOnly)) throw HttpError{500, QStringLiteral("Không đọc được tệp")};
    return file.readAll();
}

StoredFile& saveUpload(ServerState& state, StoredFile file) {
    file.size = file.data.size();
    StoredFile& stored = state.store.addFile(std::move(file));
    if (state.options.dataDir.isEmpty()) return stored;
    // Only the id names the file on disk: a client's file name never becomes a path.
    const QString path = QDir(state.options.dataDir).filePath(stored.id);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(stored.data) != stored.data.size())
        throw HttpError{500, QStringLiteral("Không lưu được tệp")};
    stored.diskPath = path;
    stored.data.clear();
    return stored;
}

HttpResponse servePicture(ServerState& state, const QString& fileId) {
    const StoredFile* f = state.store.file(fileId);
    if (!f) throw HttpError{404, QStringLiteral("Không tìm thấy ảnh")};
    HttpResponse response = HttpResponse::bytes(fileContent(*f), f->contentType.toUtf8());
    response.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=3600")));
    return response;
}

void registerFileRoutes(ServerState& state) {
    Router& r = state.router;
    // File addresses hold an unguessable id and are fetched without a bearer token, like
    // pictures shown by an image view.
    auto serve = [&state](const HttpRequest& request, const QString&) {
        const StoredFile* f = state.store.file(request.param("id"));
        if (!f) throw HttpError{404, QStringLiteral("Không tìm thấy tệp")};
        const std::optional<ByteRange> range = requestedRange(request, f->size);
        HttpResponse response = HttpResponse::bytes(
            range ? fileBytes(*f, range->first, range->last - range->first + 1) : fileContent(*f),
            f->contentType.toUtf8());
        response.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
        if (range) {
            response.status = 206;
            response.headers.append(
                qMakePair(QByteArray("Content-Range"),
                          QByteArray("bytes ") + QByteArray::number(range->first) + '-' +
                              QByteArray::number(range->last) + '/' + QByteArray::number(f->size)));
        }
        QString ascii = f->fileName;
        for (QChar& c : ascii)
            if (c.unicode() > 126 || c.unicode() < 32 || c == QLatin1Char('"'))
                c = QLatin1Char('_');
        response.headers.append(qMakePair(QByteArray("Content-Disposition"),
                                          QByteArray("attachment; filename=\"") + ascii.toLatin1() +
                                              "\"; filename*=UTF-8''" +
                                              QUrl::toPercentEncoding(f->fileName)));
        return response;
    };
    r.get("api/files/{id}", Access::Public, serve);
    r.get("api/files/{id}/{name}", Access::Public, serve);

    r.get("api/attachments/{id}/thumbnail", Access::Public,
          [&state](const HttpRequest& request, const QString&) {
              const StoredFile* f = state.store.file(request.param("id"));
              if (!f || f->thumbnail.isEmpty())
                  throw HttpError{404, QStringLiteral("Không có ảnh thu nhỏ")};
              return HttpResponse::bytes(f->thumbnail, "image/png");
          });
}

}  // namespace devserver
