#pragma once

// Shared by the catalogue's source files only: request building and strict answer reading.
// Note for coroutines here: GCC 12 loses an exception thrown inside a co_return operand (the
// awaiting caller never resumes), so results that may fail to decode go to a local first.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <stdexcept>
#include <utility>

#include "services/api_service.h"
#include "utils/json_utils.h"

namespace api_support {

// A query parameter whose value is sent fully percent-encoded ("+" would read as a blank).
void addParam(QUrlQuery& query, const QString& key, const QString& value);

// An identifier as one path segment. Every reserved character is encoded, so an id can never
// change the path; ids that cannot be a segment at all ("", ".", "..") fail with the fallback.
QString segment(const QString& id, const QString& fallback);

HttpRequest get(const QString& path, const QUrlQuery& query = {});
HttpRequest post(const QString& path);  // no body
HttpRequest post(const QString& path, const QJsonObject& body);

// A form with one file part followed by plain fields, built afresh for every attempt.
using FormFields = QList<std::pair<QString, QString>>;
std::function<QHttpMultiPart*()> fileForm(QString field, QString fileName, QString mediaType,
                                          QByteArray bytes, FormFields fields = {});

// A picture chosen by the user as the form field "avatar", its media type guessed from its name.
// An unreadable file fails with the operation's fallback text.
std::function<QHttpMultiPart*()> avatarForm(const QString& imagePath, const QString& fallback);

// Sends through the authenticated client; a client error becomes the operation's ApiException.
QCoro::Task<QByteArray> fetch(ApiService& api, HttpRequest request, QString fallback);

// An object answer; empty, absent or null reads as the empty object. Any other shape is a
// decoding error.
QJsonObject objectOf(const QByteArray& body);
// An array answer; empty, absent or null reads as the empty array.
QJsonArray arrayOf(const QByteArray& body);

// Reads a record; a shape fault fails the whole answer with a decoding error.
template <typename T>
T record(const QJsonObject& json, QLatin1StringView what) {
    json_utils::ReadIssues issues;
    std::optional<T> value = json_utils::readStrict<T>(json, &issues);
    if (!value) {
        throw std::runtime_error(QString(what).toStdString() + ": " +
                                 issues.faults().value(0).toStdString());
    }
    return std::move(*value);
}

// Reads every element as a record; an element that is not an object fails the answer.
template <typename T>
QList<T> records(const QJsonArray& array, QLatin1StringView what) {
    QList<T> out;
    out.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject()) {
            throw std::runtime_error(QString(what).toStdString() + ": element is not an object");
        }
        out.append(record<T>(element.toObject(), what));
    }
    return out;
}

// The "items" list and "hasMore" flag of a paged answer.
template <typename T>
std::pair<bool, QList<T>> page(const QJsonObject& answer, QLatin1StringView what) {
    const QJsonValue items = answer.value(QLatin1String("items"));
    if (!items.isUndefined() && !items.isNull() && !items.isArray()) {
        throw std::runtime_error(QString(what).toStdString() + ": items is not a list");
    }
    return {json_utils::toBool(answer.value(QLatin1String("hasMore"))),
            records<T>(items.toArray(), what)};
}

}  // namespace api_support
