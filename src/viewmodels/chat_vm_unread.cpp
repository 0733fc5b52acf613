#include "viewmodels/chat_vm.h"

// Where the reader stopped: the oldest message that was unread when the chat opened.

int ChatVM::unreadStartIndex(int unread) const {
    const QString me = userId();
    int seen = 0;
    for (qsizetype i = m_state.messages.size() - 1; i >= 0; --i) {
        const MessageDto& m = m_state.messages[i];
        // The server counts only what others sent.
        if (m.senderId == me || m.sendStatus || m.type == MessageType::System) continue;
        if (++seen == unread) return int(i);
    }
    return -1;
}

QCoro::Task<void> ChatVM::placeUnreadDivider() {
    const int unread = std::exchange(m_unreadAtOpen, 0);
    if (unread <= 0 || m_state.messages.isEmpty()) co_return;
    QPointer self(this);
    int index = unreadStartIndex(unread);
    for (int page = 0; index < 0 && page < kFindMessagePages && m_state.hasMore; ++page) {
        const int added = co_await loadOlderMessages();
        if (!self) co_return;
        if (added == 0) break;
        index = unreadStartIndex(unread);
    }
    // More unread than the history holds: everything from others is new.
    if (index < 0) index = unreadStartIndex(1) >= 0 ? 0 : -1;
    if (index < 0) co_return;
    m_firstUnreadId = m_state.messages[index].id;
    Q_EMIT firstUnreadIdChanged();
}
