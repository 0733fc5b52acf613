#include "viewmodels/contacts_vm.h"

#include "models/qml_values.h"
#include "services/api_service.h"
#include "utils/search_text.h"
#include "viewmodels/conversation_list_vm.h"
#include "viewmodels/failure_text.h"

ContactsVM::ContactsVM(ApiService& api, ConversationListVM* conversationList, QObject* parent)
    : QObject(parent), m_api(api), m_conversationList(conversationList) {}

void ContactsVM::publish(ContactsState::Changes changes) {
    const ContactsState previous = m_state;
    m_state = m_state.copyWith(std::move(changes));
    m_filteredModel.setDepartments(m_state.filtered);
    if (m_state != previous) Q_EMIT stateChanged();
}

QVariantList ContactsVM::filteredValues() const {
    return qmlList(m_state.filtered);
}

QList<DepartmentGroup> ContactsVM::_applyFilter(const QList<DepartmentGroup>& departments,
                                                const QString& searchText) {
    if (searchText.trimmed().isEmpty()) return departments;
    QList<DepartmentGroup> out;
    for (const DepartmentGroup& d : departments) {
        DepartmentGroup kept{d.department, {}};
        for (const DivisionGroup& v : d.divisions) {
            DivisionGroup keptDivision{v.division, {}};
            for (const ContactDto& u : v.users) {
                if (search_text::contactMatches(searchText, d.department, v.division, u.email,
                                                u.displayName))
                    keptDivision.users.append(u);
            }
            if (!keptDivision.users.isEmpty()) kept.divisions.append(std::move(keptDivision));
        }
        if (!kept.divisions.isEmpty()) out.append(std::move(kept));
    }
    return out;
}

QCoro::QmlTask ContactsVM::reload() {
    return loadContacts();
}

QCoro::Task<void> ContactsVM::loadContacts() {
    QPointer<ContactsVM> self(this);
    ContactsState::Changes loading;
    loading.isLoading = true;
    publish(std::move(loading));
    std::optional<QString> failure;
    QList<DepartmentGroup> departments;
    try {
        departments = co_await m_api.getContacts();
    } catch (const std::exception& e) {
        failure = shownFailureTextOf(e, kLoadFailedText);
    }
    if (!self) co_return;
    ContactsState::Changes done;
    done.isLoading = false;
    if (failure) {
        done.error = *failure;
    } else {
        done.filtered = _applyFilter(departments, m_state.searchText);
        done.allDepartments = std::move(departments);
    }
    publish(std::move(done));
}

void ContactsVM::search(const QString& text) {
    ContactsState::Changes changes;
    changes.searchText = text;
    changes.filtered = _applyFilter(m_state.allDepartments, text);
    publish(std::move(changes));
}

QCoro::Task<std::optional<ConversationDto>> ContactsVM::openChatWithUser(ContactDto contact) {
    if (!m_conversationList) co_return std::nullopt;
    std::optional<ConversationDto> c =
        co_await m_conversationList->openDirectConversation(contact.userId);
    co_return c;
}

QCoro::Task<QVariant> ContactsVM::openChatValue(ContactDto contact) {
    const std::optional<ConversationDto> c = co_await openChatWithUser(std::move(contact));
    co_return qmlValue(c);
}

QCoro::QmlTask ContactsVM::openChatWithUser(const QVariant& contact) {
    return openChatValue(contact.value<ContactDto>());
}
