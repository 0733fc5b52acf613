#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Lenient reading of server and cache JSON. Scalars never fail: a wrong type gives the default.
namespace json_utils {

// Shape faults met while reading a record (a nested list or object of the wrong shape, a payload
// that is not a JSON object). Reading never throws: the faulty part takes its default and the
// fault is noted here, so a caller that must refuse such a record (a cache read, a list load) can.
class ReadIssues {
public:
    void note(const QString& fault);
    bool isEmpty() const { return _count == 0; }
    int count() const { return _count; }
    // The first few faults only, so garbage with a million bad elements stays cheap.
    const QStringList& faults() const { return _faults; }

private:
    QStringList _faults;
    int _count = 0;
};

inline void note(ReadIssues* issues, const QString& fault) {
    if (issues) issues->note(fault);
}

// null gives ""; a text itself; anything else its text form (42 gives "42", an object its JSON).
QString toStr(const QJsonValue& value);
// The text form, but null stays absent (an empty text stays empty).
std::optional<QString> toOptStr(const QJsonValue& value);
// A number gives its integer part; anything else is parsed as a decimal integer. Null, failed
// parses and values outside the 64-bit range give nothing.
std::optional<qint64> toInt(const QJsonValue& value);
// toInt with a default, for fields that must fit the given range (counts, limits).
qint64 toInt(const QJsonValue& value, qint64 fallback);
int toInt32(const QJsonValue& value, int fallback);
// A number as is; anything else parsed as text; failure or a non-finite value gives 0.0.
double toDouble(const QJsonValue& value);
// ISO-8601 text to local time; text without zone is local. Empty, unparsable or out-of-range
// (outside years 1..9999) gives nothing.
std::optional<QDateTime> toDate(const QJsonValue& value);
// Only the JSON literal true is true.
inline bool toBool(const QJsonValue& value) {
    return value.isBool() && value.toBool();
}

// Enumerations travel as their position; out of range or unreadable gives the fallback.
template <typename E>
E toEnum(const QJsonValue& value, int count, E fallback) {
    const auto n = toInt(value);
    if (n && *n >= 0 && *n < count) return static_cast<E>(*n);
    return fallback;
}

// UTC ISO-8601 with milliseconds, ending in "Z".
QString dateText(const QDateTime& time);
QJsonValue fromDate(const std::optional<QDateTime>& time);
QJsonValue fromOpt(const std::optional<QString>& text);
QJsonValue fromOpt(const std::optional<qint64>& number);
QString compactText(const QJsonObject& object);

// A nested object that must be an object or absent: another shape is noted and reads as absent.
std::optional<QJsonObject> objectAt(const QJsonObject& json, QLatin1StringView key,
                                    ReadIssues* issues);
// A nested list that must be a list or absent: another shape is noted and reads as empty.
QJsonArray arrayAt(const QJsonObject& json, QLatin1StringView key, ReadIssues* issues);
// A text that must be a text or absent: another shape is noted and reads as absent.
std::optional<QString> textAt(const QJsonObject& json, QLatin1StringView key, ReadIssues* issues);
// Decodes a JSON text that must hold an object; anything else is noted and gives nothing.
std::optional<QJsonObject> decodeObject(const QString& text, QLatin1StringView what,
                                        ReadIssues* issues);

// Reads each element of a list with T::fromJson; elements must be objects (others are noted and
// skipped).
template <typename T>
QList<T> readList(const QJsonArray& array, QLatin1StringView what, ReadIssues* issues) {
    QList<T> out;
    out.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (element.isObject()) {
            out.append(T::fromJson(element.toObject(), issues));
        } else {
            note(issues, QString(what) + QStringLiteral(": element is not an object"));
        }
    }
    return out;
}

template <typename T>
QList<T> readList(const QJsonObject& json, QLatin1StringView key, ReadIssues* issues) {
    return readList<T>(arrayAt(json, key, issues), key, issues);
}

template <typename T>
QJsonArray writeList(const QList<T>& list) {
    QJsonArray out;
    for (const T& item : list) out.append(item.toJson());
    return out;
}

// Reads a record and refuses it when any shape fault was met.
template <typename T>
std::optional<T> readStrict(const QJsonObject& json, ReadIssues* issues = nullptr) {
    ReadIssues local;
    T record = T::fromJson(json, &local);
    if (local.isEmpty()) return record;
    if (issues) {
        for (const QString& fault : local.faults()) issues->note(fault);
    }
    return std::nullopt;
}

}  // namespace json_utils
