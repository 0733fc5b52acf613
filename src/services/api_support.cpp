#include "services/api_support.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUrl>

#include "services/upload_source.h"

namespace api_support {

void addParam(QUrlQuery& query, const QString& key, const QString& value) {
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

QString segment(const QString& id, const QString& fallback) {
    // "." and ".." would be removed from the path however they are encoded.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) {
        throw ApiException(fallback);
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

HttpRequest get(const QString& path, const QUrlQuery& query) {
    HttpRequest request;
    request.path = path;
    request.query = query;
    return request;
}

HttpRequest post(const QString& path) {
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    return request;
}

HttpRequest post(const QString& path, const QJsonObject& body) {
    HttpRequest request = post(path);
    request.json = body;
    return request;
}

namespace {

// A quoted header parameter: no line breaks, quotes and backslashes escaped.
QByteArray quoted(const QString& text) {
    QByteArray out = text.toUtf8();
    out.replace('\r', ' ').replace('\n', ' ');
    out.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + out + '"';
}

QHttpPart textPart(const QString& name, const QString& value) {
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=" + quoted(name));
    part.setBody(value.toUtf8());
    return part;
}

}  // namespace

std::function<QHttpMultiPart*()> fileForm(QString field, QString fileName, QString mediaType,
                                          QByteArray bytes, FormFields fields) {
    return [field, fileName, mediaType, bytes, fields]() {
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart file;
        file.setRawHeader("Content-Disposition",
                          "form-data; name=" + quoted(field) + "; filename=" + quoted(fileName));
        file.setRawHeader("Content-Type", mediaType.toLatin1());
        file.setBody(bytes);
        form->append(file);
        for (const auto& [name, value] : fields) form->append(textPart(name, value));
        return form;
    };
}

std::function<QHttpMultiPart*()> avatarForm(const QString& imagePath, const QString& fallback) {
    QFile file(imagePath);
    if (!file.open(QIODevice::ReadOnly)) throw ApiException(fallback);
    const QString name = QFileInfo(imagePath).fileName();
    return fileForm(QStringLiteral("avatar"), name, mediaTypeForName(name), file.readAll());
}

QCoro::Task<QByteArray> fetch(ApiService& api, HttpRequest request, QString fallback) {
    try {
        const HttpResponse response = co_await api.send(std::move(request));
        co_return response.body;
    } catch (const HttpClientError& e) {
        throw ApiService::_toApiException(e.error(), fallback);
    }
}

namespace {

QJsonDocument parse(const QByteArray& body, bool* absent) {
    *absent = body.trimmed().isEmpty() || body.trimmed() == "null";
    if (*absent) return {};
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        throw std::runtime_error("answer is not JSON: " + error.errorString().toStdString());
    }
    return doc;
}

}  // namespace

QJsonObject objectOf(const QByteArray& body) {
    bool absent = false;
    const QJsonDocument doc = parse(body, &absent);
    if (absent) return {};
    if (!doc.isObject()) throw std::runtime_error("answer is not a JSON object");
    return doc.object();
}

QJsonArray arrayOf(const QByteArray& body) {
    bool absent = false;
    const QJsonDocument doc = parse(body, &absent);
    if (absent) return {};
    if (!doc.isArray()) throw std::runtime_error("answer is not a JSON array");
    return doc.array();
}

}  // namespace api_support
