#pragma once

#include <QObject>
#include <QVariant>
#include <optional>

#include "models/message_dto.h"

// A one-shot request to bring a message of one chat into view: set by the views that can jump to
// a message, taken and cleared by the chat view.
class RevealMessageVM : public QObject {
    Q_OBJECT
    // The MessageDto to bring into view, or null.
    Q_PROPERTY(QVariant message READ messageValue NOTIFY messageChanged)

public:
    using QObject::QObject;

    std::optional<MessageDto> message() const { return m_message; }
    void set(const MessageDto& message);
    // For QML: a MessageDto, or null to clear.
    Q_INVOKABLE void set(const QVariant& message);
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void messageChanged();

private:
    QVariant messageValue() const;

    std::optional<MessageDto> m_message;
};
