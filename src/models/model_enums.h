#pragma once

#include <QObject>
#include <QString>
#include <optional>

// Enumerations of the data model. Enumerators are capitalised so that QML can name them.
namespace ModelEnums {
Q_NAMESPACE
// QML names them in full (ModelEnums.MessageType.File): two enumerations share "File".
Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

// The wire and cache number of each kind is its position: never reorder.
enum class MessageType { Text, Image, File, System, Contact, Location, Poll };
Q_ENUM_NS(MessageType)
inline constexpr int kMessageTypeCount = 7;

// Client-only state of an optimistic message; never serialised.
enum class MessageSendStatus { Sending, Failed };
Q_ENUM_NS(MessageSendStatus)

// Outcome of one hub send attempt.
enum class SendResult { Sent, Rejected, Offline };
Q_ENUM_NS(SendResult)

enum class ConversationType { Direct, Group };
Q_ENUM_NS(ConversationType)
inline constexpr int kConversationTypeCount = 2;

// Travels as its lower-case name ("media", "file", "link").
enum class LibraryKind { Media, File, Link };
Q_ENUM_NS(LibraryKind)

}  // namespace ModelEnums

using ModelEnums::ConversationType;
using ModelEnums::LibraryKind;
using ModelEnums::MessageSendStatus;
using ModelEnums::MessageType;
using ModelEnums::SendResult;

QString libraryKindName(LibraryKind kind);
std::optional<LibraryKind> libraryKindFromName(const QString& name);
