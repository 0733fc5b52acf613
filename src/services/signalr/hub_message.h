#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <optional>

// One message of the SignalR JSON hub protocol (version 1), as read from or written to the wire.
// Reading is lenient: fields of the wrong shape take their defaults, unknown types are kept so
// the connection can ignore them.
struct HubMessage {
    enum class Type {
        Invalid = 0,
        Invocation = 1,
        StreamItem = 2,
        Completion = 3,
        StreamInvocation = 4,
        CancelInvocation = 5,
        Ping = 6,
        Close = 7,
        Ack = 8,
        Sequence = 9,
        Unknown = 100,  // a type number this client does not know
    };

    Type type = Type::Invalid;
    QString invocationId;  // empty when absent (events and non-blocking calls)
    QString target;
    QJsonArray arguments;
    std::optional<QJsonValue> result;  // completions: present only when the server sent one
    std::optional<QString> error;      // completions and close messages
    bool allowReconnect = false;       // close messages: only the literal true counts

    // Nothing when the record is not a JSON object with a numeric type.
    static std::optional<HubMessage> parse(QByteArrayView record);
};

// The record separator that ends every record of the JSON hub protocol.
inline constexpr char kHubRecordSeparator = '\x1e';

namespace hub_wire {

QByteArray handshakeRequest();
// An invocation; without an id the server sends no completion.
QByteArray invocation(const QString& invocationId, const QString& target,
                      const QJsonArray& arguments);
QByteArray completionError(const QString& invocationId, const QString& error);
QByteArray ping();
QByteArray close();

// The answer to the handshake: empty error text means accepted. Nothing when the record cannot
// be read as a handshake answer at all.
std::optional<QString> handshakeError(QByteArrayView record);

}  // namespace hub_wire
