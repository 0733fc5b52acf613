#include "viewmodels/selected_conversation_vm.h"

void SelectedConversationVM::set(const QString& conversationId) {
    if (conversationId.isEmpty()) return clear();
    if (m_id == conversationId) return;
    m_id = conversationId;
    Q_EMIT conversationIdChanged();
}

void SelectedConversationVM::clear() {
    if (!m_id) return;
    m_id.reset();
    Q_EMIT conversationIdChanged();
}
