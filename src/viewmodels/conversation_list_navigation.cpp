#include "viewmodels/conversation_list_model.h"

QString ConversationListModel::neighbourOf(const QString& id, int step, bool unreadOnly,
                                           bool wrap) const {
    const int n = rowCount();
    if (n == 0 || step == 0) return {};
    int at = -1;
    for (int i = 0; i < n && at < 0; ++i)
        if (rowAt(i)->id == id) at = i;
    // Not shown: Down starts at the first row, Up at the last.
    if (at < 0) at = step > 0 ? -1 : n;
    const int direction = step > 0 ? 1 : -1;
    int left = std::abs(step);
    for (int moved = 1; moved <= n; ++moved) {
        int i = at + direction * moved;
        if (wrap) i = ((i % n) + n) % n;
        if (i < 0 || i >= n) return {};
        const ConversationDto* c = rowAt(i);
        if (unreadOnly && c->unreadCount == 0) continue;
        if (--left == 0) return c->id == id ? QString() : c->id;
    }
    return {};
}
