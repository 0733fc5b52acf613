#include "viewmodels/reveal_message_vm.h"

void RevealMessageVM::set(const MessageDto& message) {
    if (m_message == message) return;
    m_message = message;
    Q_EMIT messageChanged();
}

void RevealMessageVM::set(const QVariant& message) {
    if (message.canConvert<MessageDto>()) return set(message.value<MessageDto>());
    clear();
}

void RevealMessageVM::clear() {
    if (!m_message) return;
    m_message.reset();
    Q_EMIT messageChanged();
}

QVariant RevealMessageVM::messageValue() const {
    return m_message ? QVariant::fromValue(*m_message) : QVariant();
}
