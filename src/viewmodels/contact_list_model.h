#pragma once

#include <QList>
#include <QObject>

#include "models/contact_dto.h"
#include "viewmodels/record_list_model.h"

// One row of the flattened directory: a department heading, a division heading or a person.
struct ContactRow {
    enum class Kind { Department, Division, User };

    Kind kind = Kind::User;
    QString department;
    QString division;                 // empty on a department heading
    ContactDto contact;               // people only
    int peopleCount = 0;              // headings: the people below them
    bool isFirstDivision = false;     // division headings: the first of their department
    bool isLastInDepartment = false;  // the row that closes its department's card

    bool operator==(const ContactRow&) const = default;
};

// The directory for a list view, one row per heading and person, in directory order.
class ContactListModel : public RecordListModel<ContactRow> {
    Q_OBJECT

public:
    enum Role {
        KindRole = Qt::UserRole + 1,  // "department", "division" or "user"
        DepartmentRole,
        DivisionRole,
        ContactRole,  // the whole ContactDto; null on headings
        UserIdRole,
        DisplayNameRole,
        EmailRole,
        AvatarUrlRole,
        PeopleCountRole,
        IsFirstDivisionRole,
        IsLastInDepartmentRole,
    };

    using RecordListModel::RecordListModel;

    static QList<ContactRow> rowsOf(const QList<DepartmentGroup>& departments);
    void setDepartments(const QList<DepartmentGroup>& departments) { setRows(rowsOf(departments)); }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const ContactRow& row) const override;
};
