#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "http_front.h"

namespace devserver {

struct FormPart {
    QString name;
    QString fileName;  // empty for plain fields
    QByteArray contentType;
    QByteArray data;
};

// Reads a multipart/form-data body; throws HttpError(400, reason) when it is malformed and
// HttpError(415) when the body is of another type.
QList<FormPart> parseMultipart(const HttpRequest& request);
const FormPart* findPart(const QList<FormPart>& parts, const QString& name);
// The picture sent in file field `field`, with its content type taken from its bytes; refuses
// a missing field, a file that is no picture and one larger than `maxBytes`.
FormPart pictureUpload(const HttpRequest& request, const QString& field, qint64 maxBytes);

}  // namespace devserver
