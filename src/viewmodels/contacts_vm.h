#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "models/contact_dto.h"
#include "models/conversation_dto.h"
#include "viewmodels/contact_list_model.h"

class ApiService;
class ConversationListVM;

// What the directory publishes on every change; a new value each time.
struct ContactsState {
    QList<DepartmentGroup> allDepartments;  // the whole directory as loaded
    QList<DepartmentGroup> filtered;        // what the contacts screen shows
    QString searchText;
    bool isLoading = true;
    std::optional<QString> error;  // the failure text of the last load

    // The fields a change may replace; those left empty keep their value, except the error.
    struct Changes {
        std::optional<QList<DepartmentGroup>> allDepartments = std::nullopt;
        std::optional<QList<DepartmentGroup>> filtered = std::nullopt;
        std::optional<QString> searchText = std::nullopt;
        std::optional<bool> isLoading = std::nullopt;
        std::optional<QString> error = std::nullopt;
    };

    ContactsState copyWith(Changes changes) const {
        ContactsState next;
        next.allDepartments = changes.allDepartments ? *changes.allDepartments : allDepartments;
        next.filtered = changes.filtered ? *changes.filtered : filtered;
        next.searchText = changes.searchText ? *changes.searchText : searchText;
        next.isLoading = changes.isLoading.value_or(isLoading);
        next.error = changes.error;
        return next;
    }

    bool operator==(const ContactsState&) const = default;
};

// The company directory for the contacts screen and the pickers, filtered as the user types.
class ContactsVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY stateChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY stateChanged)
    Q_PROPERTY(QVariantList filtered READ filteredValues NOTIFY stateChanged)
    Q_PROPERTY(ContactListModel* filteredModel READ filteredModel CONSTANT)

public:
    // A load that failed other than with the server's message.
    static inline const QString kLoadFailedText = QStringLiteral("Lỗi tải danh bạ");

    ContactsVM(ApiService& api, ConversationListVM* conversationList, QObject* parent = nullptr);

    const ContactsState& state() const { return m_state; }
    bool isLoading() const { return m_state.isLoading; }
    QString errorText() const { return m_state.error.value_or(QString()); }
    QString searchText() const { return m_state.searchText; }
    bool isEmpty() const { return m_state.filtered.isEmpty(); }
    ContactListModel* filteredModel() { return &m_filteredModel; }

    QCoro::Task<void> loadContacts();
    Q_INVOKABLE QCoro::QmlTask reload();
    Q_INVOKABLE void search(const QString& text);
    // The direct conversation with the contact, opened or created; none when the hub refused.
    QCoro::Task<std::optional<ConversationDto>> openChatWithUser(ContactDto contact);
    // For QML: the ConversationDto, or null.
    Q_INVOKABLE QCoro::QmlTask openChatWithUser(const QVariant& contact);
    // The quick switcher's people: the directory's own filter, without touching the screen's
    // search; at most `limit` ContactDto values, in directory order.
    Q_INVOKABLE QVariantList peopleMatching(const QString& text, int limit) const;

    // Keeps the people matching the search on name, e-mail, department or division, and only the
    // divisions and departments that still hold someone; everything in its loaded order.
    static QList<DepartmentGroup> _applyFilter(const QList<DepartmentGroup>& departments,
                                               const QString& searchText);

Q_SIGNALS:
    void stateChanged();

private:
    void publish(ContactsState::Changes changes);
    QVariantList filteredValues() const;
    QCoro::Task<QVariant> openChatValue(ContactDto contact);

    ApiService& m_api;
    QPointer<ConversationListVM> m_conversationList;
    ContactsState m_state;
    ContactListModel m_filteredModel;
};
