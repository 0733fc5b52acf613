#include "json_utils.h"

#include <QJsonDocument>
#include <QLocale>
#include <QVariant>
#include <cmath>

namespace json_utils {

namespace {

constexpr int kMaxKeptFaults = 8;

bool isStoredInteger(const QJsonValue& value) {
    return value.toVariant().typeId() == QMetaType::LongLong;
}

// The 64-bit range as doubles: [-2^63, 2^63).
constexpr double kInt64Low = -9223372036854775808.0;
constexpr double kInt64High = 9223372036854775808.0;

}  // namespace

void ReadIssues::note(const QString& fault) {
    if (_count < kMaxKeptFaults) _faults.append(fault);
    if (_count < INT_MAX) ++_count;
}

QString toStr(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return {};
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double:
            if (isStoredInteger(value)) return QString::number(value.toInteger());
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return compactText(value.toObject());
    }
    return {};
}

std::optional<QString> toOptStr(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined()) return std::nullopt;
    return toStr(value);
}

std::optional<qint64> toInt(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined()) return std::nullopt;
    if (value.isDouble()) {
        if (isStoredInteger(value)) return value.toInteger();
        const double d = std::trunc(value.toDouble());
        // Out of range the cast is undefined; such a value is as unreadable as "abc".
        if (!std::isfinite(d) || d < kInt64Low || d >= kInt64High) return std::nullopt;
        return static_cast<qint64>(d);
    }
    bool ok = false;
    const qint64 n = toStr(value).toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

qint64 toInt(const QJsonValue& value, qint64 fallback) {
    return toInt(value).value_or(fallback);
}

int toInt32(const QJsonValue& value, int fallback) {
    const auto n = toInt(value);
    if (!n || *n < INT_MIN || *n > INT_MAX) return fallback;
    return static_cast<int>(*n);
}

double toDouble(const QJsonValue& value) {
    double d = 0.0;
    if (value.isDouble()) {
        d = value.toDouble();
    } else {
        bool ok = false;
        d = toStr(value).toDouble(&ok);
        if (!ok) return 0.0;
    }
    // NaN and infinities cannot be written back as JSON numbers and break comparisons.
    return std::isfinite(d) ? d : 0.0;
}

std::optional<QDateTime> toDate(const QJsonValue& value) {
    const QString text = toStr(value);
    if (text.isEmpty()) return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) return std::nullopt;
    // Years outside 1..9999 cannot be written back as ISO-8601 text.
    const int utcYear = parsed.toUTC().date().year();
    if (utcYear < 1 || utcYear > 9999) return std::nullopt;
    const QDateTime local = parsed.toLocalTime();
    if (!local.isValid()) return std::nullopt;
    return local;
}

QString dateText(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QJsonValue fromDate(const std::optional<QDateTime>& time) {
    if (!time || !time->isValid()) return QJsonValue::Null;
    return dateText(*time);
}

QJsonValue fromOpt(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonValue fromOpt(const std::optional<qint64>& number) {
    return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
}

QString compactText(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> objectAt(const QJsonObject& json, QLatin1StringView key,
                                    ReadIssues* issues) {
    const QJsonValue value = json.value(key);
    if (value.isObject()) return value.toObject();
    if (!value.isNull() && !value.isUndefined()) {
        note(issues, QString(key) + QStringLiteral(": not an object"));
    }
    return std::nullopt;
}

QJsonArray arrayAt(const QJsonObject& json, QLatin1StringView key, ReadIssues* issues) {
    const QJsonValue value = json.value(key);
    if (value.isArray()) return value.toArray();
    if (!value.isNull() && !value.isUndefined()) {
        note(issues, QString(key) + QStringLiteral(": not a list"));
    }
    return {};
}

std::optional<QString> textAt(const QJsonObject& json, QLatin1StringView key, ReadIssues* issues) {
    const QJsonValue value = json.value(key);
    if (value.isString()) return value.toString();
    if (!value.isNull() && !value.isUndefined()) {
        note(issues, QString(key) + QStringLiteral(": not a text"));
    }
    return std::nullopt;
}

std::optional<QJsonObject> decodeObject(const QString& text, QLatin1StringView what,
                                        ReadIssues* issues) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        note(issues, QString(what) + QStringLiteral(": not a JSON object text"));
        return std::nullopt;
    }
    return document.object();
}

}  // namespace json_utils
