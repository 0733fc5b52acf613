#include "viewmodels/contacts_vm.h"
#include "viewmodels/conversation_list_vm.h"

// The quick switcher reuses each list's own filter, so it matches exactly as the list does.

QVariantList ConversationListVM::quickMatches(const QString& text, int limit) const {
    QVariantList out;
    if (text.trimmed().isEmpty()) return out;
    for (const ConversationDto& c : _applyFilter(m_state.conversations, text)) {
        if (out.size() >= limit) break;
        out << QVariant::fromValue(c);
    }
    return out;
}

QVariantList ContactsVM::peopleMatching(const QString& text, int limit) const {
    QVariantList out;
    if (text.trimmed().isEmpty()) return out;
    for (const DepartmentGroup& d : _applyFilter(m_state.allDepartments, text)) {
        for (const DivisionGroup& g : d.divisions) {
            for (const ContactDto& person : g.users) {
                if (out.size() >= limit) return out;
                out << QVariant::fromValue(person);
            }
        }
    }
    return out;
}
