// Stored files and their thumbnails. Uploads slot in here with the upload endpoints.
#include <QDir>
#include <QFile>

#include "server_state.h"

namespace devserver {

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
        HttpResponse response = HttpResponse::bytes(fileContent(*f), f->contentType.toUtf8());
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
