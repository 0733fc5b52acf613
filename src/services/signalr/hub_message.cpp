#include "services/signalr/hub_message.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

QByteArray record(const QJsonObject& object) {
    QByteArray out = QJsonDocument(object).toJson(QJsonDocument::Compact);
    out.append(kHubRecordSeparator);
    return out;
}

std::optional<QJsonObject> objectOf(QByteArrayView record) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(record.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

// Invocation ids are texts; a server that sends a number still gets its id back.
QString idText(const QJsonValue& value) {
    if (value.isString()) return value.toString();
    if (value.isDouble()) return QString::number(value.toInteger());
    return {};
}

}  // namespace

std::optional<HubMessage> HubMessage::parse(QByteArrayView text) {
    const std::optional<QJsonObject> object = objectOf(text);
    if (!object) return std::nullopt;
    const QJsonValue typeValue = object->value(QLatin1String("type"));
    if (!typeValue.isDouble()) return std::nullopt;
    const double number = typeValue.toDouble();

    HubMessage m;
    m.type = number >= 1 && number <= 9 && number == double(int(number)) ? Type(int(number))
                                                                         : Type::Unknown;
    m.invocationId = idText(object->value(QLatin1String("invocationId")));
    m.target = object->value(QLatin1String("target")).toString();
    m.arguments = object->value(QLatin1String("arguments")).toArray();
    if (object->contains(QLatin1String("result")))
        m.result = object->value(QLatin1String("result"));
    const QJsonValue error = object->value(QLatin1String("error"));
    if (error.isString()) {
        m.error = error.toString();
    } else if (!error.isUndefined() && !error.isNull()) {
        // An error of another shape is still an error.
        m.error =
            QString::fromUtf8(QJsonDocument(QJsonArray{error}).toJson(QJsonDocument::Compact));
    }
    const QJsonValue allow = object->value(QLatin1String("allowReconnect"));
    m.allowReconnect = allow.isBool() && allow.toBool();
    return m;
}

namespace hub_wire {

QByteArray handshakeRequest() {
    return record(QJsonObject{{QStringLiteral("protocol"), QStringLiteral("json")},
                              {QStringLiteral("version"), 1}});
}

QByteArray invocation(const QString& invocationId, const QString& target,
                      const QJsonArray& arguments) {
    QJsonObject o{{QStringLiteral("type"), int(HubMessage::Type::Invocation)},
                  {QStringLiteral("target"), target},
                  {QStringLiteral("arguments"), arguments}};
    if (!invocationId.isEmpty()) o.insert(QStringLiteral("invocationId"), invocationId);
    return record(o);
}

QByteArray completionError(const QString& invocationId, const QString& error) {
    return record(QJsonObject{{QStringLiteral("type"), int(HubMessage::Type::Completion)},
                              {QStringLiteral("invocationId"), invocationId},
                              {QStringLiteral("error"), error}});
}

QByteArray ping() {
    return record(QJsonObject{{QStringLiteral("type"), int(HubMessage::Type::Ping)}});
}

QByteArray close() {
    return record(QJsonObject{{QStringLiteral("type"), int(HubMessage::Type::Close)}});
}

std::optional<QString> handshakeError(QByteArrayView text) {
    const std::optional<QJsonObject> object = objectOf(text);
    if (!object) return std::nullopt;
    if (object->contains(QLatin1String("type")))
        return QStringLiteral("Expected a handshake response from the server.");
    const QJsonValue error = object->value(QLatin1String("error"));
    if (error.isUndefined() || error.isNull()) return QString();
    const QString message = error.isString() ? error.toString() : QString();
    return message.isEmpty() ? QStringLiteral("Handshake was refused by the server.") : message;
}

}  // namespace hub_wire
