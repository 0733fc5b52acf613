#include "viewmodels/message_selection_vm.h"

#include "models/chat_settings_dto.h"

MessageSelectionVM::MessageSelectionVM(LimitSource limit, QObject* parent)
    : QObject(parent), m_limit(std::move(limit)) {}

int MessageSelectionVM::limit() const {
    return m_limit ? m_limit() : ChatSettingsDto::kDefaultSelectionLimit;
}

bool MessageSelectionVM::add(const QString& id) {
    if (m_set.contains(id)) return false;
    m_ids.append(id);
    m_set.insert(id);
    return true;
}

void MessageSelectionVM::start(const QString& id) {
    const QStringList before = m_ids;
    const std::optional<QString> anchor = m_anchor;
    m_ids = {id};
    m_set = {id};
    m_anchor = id;
    if (m_ids != before || m_anchor != anchor) Q_EMIT selectionChanged();
}

bool MessageSelectionVM::toggle(const QString& id) {
    if (m_set.contains(id)) {
        m_set.remove(id);
        m_ids.removeOne(id);
        Q_EMIT selectionChanged();
        return true;
    }
    if (m_ids.size() >= limit()) return false;
    add(id);
    m_anchor = id;
    Q_EMIT selectionChanged();
    return true;
}

bool MessageSelectionVM::selectRange(const QStringList& orderedIds, const QString& id) {
    const qsizetype a = m_anchor ? orderedIds.indexOf(*m_anchor) : -1;
    const qsizetype b = orderedIds.indexOf(id);
    if (a < 0 || b < 0 || m_set.contains(id)) return toggle(id);

    const int max = limit();
    bool complete = true;
    for (qsizetype i = qMin(a, b); i <= qMax(a, b); ++i) {
        const QString& next = orderedIds[i];
        if (m_set.contains(next)) continue;
        if (m_ids.size() >= max) {
            complete = false;
            break;
        }
        add(next);
    }
    m_anchor = id;
    Q_EMIT selectionChanged();
    return complete;
}

bool MessageSelectionVM::selectAll(const QStringList& orderedIds) {
    const int max = limit();
    bool changed = false;
    bool complete = true;
    for (const QString& id : orderedIds) {
        if (m_set.contains(id)) continue;
        if (m_ids.size() >= max) {
            complete = false;
            break;
        }
        changed = add(id) || changed;
    }
    if (changed) Q_EMIT selectionChanged();
    return complete;
}

void MessageSelectionVM::retain(const QStringList& ids) {
    const QSet<QString> keep(ids.cbegin(), ids.cend());
    const qsizetype dropped =
        m_ids.removeIf([&keep](const QString& id) { return !keep.contains(id); });
    if (dropped == 0) return;
    m_set = QSet<QString>(m_ids.cbegin(), m_ids.cend());
    Q_EMIT selectionChanged();
}

void MessageSelectionVM::clear() {
    const bool wasEmpty = m_ids.isEmpty();
    m_ids.clear();
    m_set.clear();
    m_anchor.reset();
    if (!wasEmpty) Q_EMIT selectionChanged();
}
