#include "router.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>

namespace devserver {

void Router::add(const QByteArray& method, const QString& pattern, Access access, Handler handler) {
    routes_.append(
        Route{method, pattern, pattern.split(QLatin1Char('/')), access, std::move(handler)});
}

void Router::addFirst(const QByteArray& method, const QString& pattern, Access access,
                      Handler handler) {
    routes_.prepend(
        Route{method, pattern, pattern.split(QLatin1Char('/')), access, std::move(handler)});
}

namespace {

bool matches(const QStringList& segments, const QStringList& parts,
             QHash<QString, QString>* params) {
    if (segments.size() != parts.size()) return false;
    QHash<QString, QString> found;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& s = segments[i];
        if (s.startsWith(QLatin1Char('{')) && s.endsWith(QLatin1Char('}'))) {
            if (parts[i].isEmpty()) return false;
            found.insert(s.mid(1, s.size() - 2), parts[i]);
        } else if (s != parts[i]) {
            return false;
        }
    }
    if (params) *params = std::move(found);
    return true;
}

}  // namespace

Router::Match Router::find(const QByteArray& method, const QString& path) const {
    Match match;
    const QStringList parts = path.split(QLatin1Char('/'));
    // Literal segments win over parameters: try routes in order, exact patterns first.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Route& route : routes_) {
            const bool literal = !route.pattern.contains(QLatin1Char('{'));
            if ((pass == 0) != literal) continue;
            QHash<QString, QString> params;
            if (!matches(route.segments, parts, &params)) continue;
            if (route.method != method && !(method == "HEAD" && route.method == "GET")) {
                match.pathKnown = true;
                continue;
            }
            match.route = &route;
            match.params = std::move(params);
            return match;
        }
    }
    return match;
}

QString Router::patternOf(const QString& path) const {
    const QStringList parts = path.split(QLatin1Char('/'));
    for (int pass = 0; pass < 2; ++pass)
        for (const Route& route : routes_) {
            const bool literal = !route.pattern.contains(QLatin1Char('{'));
            if ((pass == 0) == literal && matches(route.segments, parts, nullptr))
                return route.pattern;
        }
    return {};
}

QJsonObject bodyObject(const HttpRequest& request) {
    const QByteArray type = request.header("content-type").toLower();
    if (!type.startsWith("application/json"))
        throw HttpError{415, QStringLiteral("Content-Type must be application/json")};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError)
        throw HttpError{400, QStringLiteral("Malformed JSON body: %1").arg(error.errorString())};
    if (!doc.isObject()) throw HttpError{400, QStringLiteral("Request body must be a JSON object")};
    return doc.object();
}

QString textField(const QJsonObject& body, const QString& key, bool allowEmpty) {
    const QJsonValue v = body.value(key);
    if (!v.isString()) throw HttpError{400, QStringLiteral("Field '%1' must be a text").arg(key)};
    if (!allowEmpty && v.toString().trimmed().isEmpty())
        throw HttpError{400, QStringLiteral("Field '%1' must not be empty").arg(key)};
    return v.toString();
}

QString optionalTextField(const QJsonObject& body, const QString& key) {
    const QJsonValue v = body.value(key);
    if (v.isUndefined() || v.isNull()) return {};
    if (!v.isString()) throw HttpError{400, QStringLiteral("Field '%1' must be a text").arg(key)};
    return v.toString();
}

bool boolField(const QJsonObject& body, const QString& key) {
    const QJsonValue v = body.value(key);
    if (!v.isBool()) throw HttpError{400, QStringLiteral("Field '%1' must be a boolean").arg(key)};
    return v.toBool();
}

QJsonArray arrayField(const QJsonObject& body, const QString& key) {
    const QJsonValue v = body.value(key);
    if (!v.isArray()) throw HttpError{400, QStringLiteral("Field '%1' must be a list").arg(key)};
    return v.toArray();
}

std::optional<int> intQuery(const HttpRequest& request, const QString& key, int min, int max) {
    if (!request.query.hasQueryItem(key)) return std::nullopt;
    bool ok = false;
    const int value = request.query.queryItemValue(key, QUrl::FullyDecoded).toInt(&ok);
    if (!ok || value < min || value > max)
        throw HttpError{400, QStringLiteral("Query '%1' must be a whole number from %2 to %3")
                                 .arg(key)
                                 .arg(min)
                                 .arg(max)};
    return value;
}

std::optional<QDateTime> parseTime(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) return std::nullopt;
    return t.toUTC();
}

std::optional<QDateTime> timeQuery(const HttpRequest& request, const QString& key) {
    if (!request.query.hasQueryItem(key)) return std::nullopt;
    const QString text = request.query.queryItemValue(key, QUrl::FullyDecoded);
    auto t = parseTime(text);
    if (!t) throw HttpError{400, QStringLiteral("Query '%1' must be an ISO-8601 time").arg(key)};
    return t;
}

QByteArray toJsonBytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray toJsonBytes(const QJsonArray& array) {
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

HttpResponse jsonResponse(const QJsonObject& object, int status) {
    return HttpResponse::json(toJsonBytes(object), status);
}

HttpResponse jsonResponse(const QJsonArray& array, int status) {
    return HttpResponse::json(toJsonBytes(array), status);
}

}  // namespace devserver
