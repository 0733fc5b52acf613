// How the filtered rows and the tab models follow the conversation list: a hub event changes
// one conversation, so it moves or replaces one row in place; only a new list or a new search
// filters everything again.
#include <QMetaObject>

#include "repositories/conversation_repository.h"
#include "utils/search_text.h"
#include "viewmodels/conversation_list_vm.h"

namespace {

int indexIn(const QList<ConversationDto>& list, const QString& id) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id) return int(i);
    }
    return -1;
}

// Pinned rows come first; a moved row goes to the front of its section.
int pinnedRowsOf(const ConversationListModel& model) {
    int n = 0;
    while (n < model.rowCount() && model.rowAt(n)->isPinned) ++n;
    return n;
}

// Brings one row of a model to the front of its section: moved when shown, inserted otherwise.
void putFirst(ConversationListModel& model, const ConversationDto& c, bool wasShown) {
    const int from = wasShown ? model.indexOfKey(c.id) : -1;
    if (from >= 0) {
        // Its section did not change, so the rows ahead of the section stay ahead of it.
        const int to = c.isPinned ? 0 : pinnedRowsOf(model);
        model.moveRow(from, to);
        model.replaceAt(to, c);
    } else {
        model.insertAt(c.isPinned ? 0 : pinnedRowsOf(model), c);
    }
}

}  // namespace

const QStringList& ConversationListVM::foldedNames() {
    if (m_foldedNames.size() != m_state.conversations.size()) {
        m_foldedNames.clear();
        m_foldedNames.reserve(m_state.conversations.size());
        for (const ConversationDto& c : std::as_const(m_state.conversations))
            m_foldedNames.append(search_text::foldForSearch(c.name));
    }
    return m_foldedNames;
}

bool ConversationListVM::passes(const ConversationDto& c) const {
    // No folding when nothing is searched: this runs for every hub event.
    return c.lastMessage &&
           (m_foldedQuery.isEmpty() ||
            search_text::foldedContains(search_text::foldForSearch(c.name), m_foldedQuery));
}

ConversationListVM::Placement ConversationListVM::placementOf(const ConversationDto& c) const {
    return {passes(c), c.isPinned, c.type};
}

ConversationListModel& ConversationListVM::typedModel(ConversationType type) {
    return type == ConversationType::Group ? m_groupModel : m_directModel;
}

QList<ConversationDto> ConversationListVM::_applyFilter(const QList<ConversationDto>& conversations,
                                                        const QString& searchText) const {
    const QString query = search_text::foldForSearch(searchText.trimmed());
    // The list's own names are folded once and kept beside it.
    const bool kept =
        &conversations == &m_state.conversations && m_foldedNames.size() == conversations.size();
    QList<ConversationDto> pinned;
    QList<ConversationDto> others;
    others.reserve(conversations.size());  // records are large: no regrowth on the way
    for (qsizetype i = 0; i < conversations.size(); ++i) {
        const ConversationDto& c = conversations[i];
        if (!c.lastMessage) continue;
        if (!query.isEmpty() &&
            !search_text::foldedContains(
                kept ? m_foldedNames[i] : search_text::foldForSearch(c.name), query))
            continue;
        (c.isPinned ? pinned : others).append(c);
    }
    pinned.append(std::move(others));
    return pinned;
}

void ConversationListVM::refilter(bool sameRecords) {
    m_foldedQuery = search_text::foldForSearch(m_state.searchText.trimmed());
    if (!m_foldedQuery.isEmpty()) foldedNames();
    m_state.filtered = _applyFilter(m_state.conversations, m_state.searchText);
    m_filteredModel.setRows(m_state.filtered, 0, sameRecords);
    QList<ConversationDto> direct, groups;
    direct.reserve(m_state.filtered.size());
    groups.reserve(m_state.filtered.size());
    for (const ConversationDto& c : std::as_const(m_state.filtered))
        (c.type == ConversationType::Group ? groups : direct).append(c);
    m_directModel.setRows(direct, 0, sameRecords);
    m_groupModel.setRows(groups, 0, sameRecords);
}

void ConversationListVM::rowChanged(int i, Placement before) {
    const ConversationDto& c = m_state.conversations[i];
    const Placement now = placementOf(c);
    if (now.shown != before.shown || now.pinned != before.pinned || now.type != before.type) {
        refilter(false);
        return;
    }
    if (!now.shown) return;
    const int f = indexIn(m_state.filtered, c.id);
    if (f >= 0) m_state.filtered[f] = c;
    m_filteredModel.replaceAt(m_filteredModel.indexOfKey(c.id), c);
    ConversationListModel& typed = typedModel(c.type);
    typed.replaceAt(typed.indexOfKey(c.id), c);
}

void ConversationListVM::rowMovedToFront(Placement before) {
    const ConversationDto& c = m_state.conversations.first();
    const Placement now = placementOf(c);
    if (now.pinned != before.pinned || now.type != before.type || (before.shown && !now.shown)) {
        refilter(false);
        return;
    }
    if (!now.shown) return;
    QList<ConversationDto>& filtered = m_state.filtered;
    const int from = before.shown ? indexIn(filtered, c.id) : -1;
    int to = 0;
    if (!c.isPinned) {
        while (to < filtered.size() && filtered[to].isPinned) ++to;
    }
    if (from >= 0) {
        filtered.move(from, to);
        filtered[to] = c;
    } else {
        filtered.insert(to, c);
    }
    putFirst(m_filteredModel, c, before.shown);
    putFirst(typedModel(c.type), c, before.shown);
}

void ConversationListVM::announce() {
    if (m_persisting && !m_savePending) {
        m_savePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_savePending = false;
                if (m_persisting) m_conversations.save(m_state.conversations);
            },
            Qt::QueuedConnection);
    }
    Q_EMIT stateChanged();
}
