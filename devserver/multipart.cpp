#include "multipart.h"

#include "images.h"
#include "router.h"

namespace devserver {

namespace {

QByteArray parameter(const QByteArray& header, const QByteArray& key) {
    for (QByteArray part : header.split(';')) {
        part = part.trimmed();
        if (!part.toLower().startsWith(key + '=')) continue;
        QByteArray value = part.mid(key.size() + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

}  // namespace

QList<FormPart> parseMultipart(const HttpRequest& request) {
    const QByteArray type = request.header("content-type");
    if (!type.toLower().startsWith("multipart/form-data"))
        throw HttpError{415, QStringLiteral("Content-Type must be multipart/form-data")};
    const QByteArray boundary = parameter(type, "boundary");
    if (boundary.isEmpty() || boundary.size() > 70)
        throw HttpError{400, QStringLiteral("Multipart boundary missing or too long")};
    const QByteArray delimiter = "--" + boundary;
    const QByteArray& body = request.body;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0) throw HttpError{400, QStringLiteral("Multipart body has no parts")};
    QList<FormPart> parts;
    for (;;) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--") return parts;  // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            throw HttpError{400, QStringLiteral("Malformed multipart delimiter")};
        pos += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        if (headEnd < 0) throw HttpError{400, QStringLiteral("Malformed multipart part headers")};
        FormPart part;
        for (const QByteArray& line : body.mid(pos, headEnd - pos).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = QString::fromUtf8(parameter(value, "name"));
                part.fileName = QString::fromUtf8(parameter(value, "filename"));
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        if (part.name.isEmpty())
            throw HttpError{400, QStringLiteral("Multipart part without a name")};
        const qsizetype dataStart = headEnd + 4;
        const qsizetype next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0) throw HttpError{400, QStringLiteral("Multipart body is not closed")};
        part.data = body.mid(dataStart, next - dataStart);
        parts.append(part);
        pos = next + 2;
    }
}

const FormPart* findPart(const QList<FormPart>& parts, const QString& name) {
    for (const FormPart& p : parts)
        if (p.name == name) return &p;
    return nullptr;
}

FormPart pictureUpload(const HttpRequest& request, const QString& field, qint64 maxBytes) {
    const QList<FormPart> parts = parseMultipart(request);
    const FormPart* part = findPart(parts, field);
    if (!part || part->fileName.isEmpty())
        throw HttpError{400, QStringLiteral("Thiếu tệp ảnh trong trường '%1'").arg(field)};
    if (part->data.size() > maxBytes) throw HttpError{413, QStringLiteral("Ảnh quá lớn")};
    FormPart picture = *part;
    picture.contentType = imageType(part->data);
    if (picture.contentType.isEmpty())
        throw HttpError{400, QStringLiteral("Tệp không phải là ảnh")};
    return picture;
}

}  // namespace devserver
