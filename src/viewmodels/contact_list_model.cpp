#include "viewmodels/contact_list_model.h"

QList<ContactRow> ContactListModel::rowsOf(const QList<DepartmentGroup>& departments) {
    QList<ContactRow> rows;
    for (const DepartmentGroup& d : departments) {
        ContactRow heading;
        heading.kind = ContactRow::Kind::Department;
        heading.department = d.department;
        for (const DivisionGroup& v : d.divisions) heading.peopleCount += int(v.users.size());
        rows.append(heading);
        for (qsizetype i = 0; i < d.divisions.size(); ++i) {
            const DivisionGroup& v = d.divisions[i];
            ContactRow division;
            division.kind = ContactRow::Kind::Division;
            division.department = d.department;
            division.division = v.division;
            division.peopleCount = int(v.users.size());
            division.isFirstDivision = i == 0;
            rows.append(division);
            for (const ContactDto& u : v.users) {
                ContactRow person;
                person.department = d.department;
                person.division = v.division;
                person.contact = u;
                rows.append(person);
            }
        }
        rows.last().isLastInDepartment = true;
    }
    return rows;
}

QString ContactListModel::keyOf(const ContactRow& row) const {
    // Names may repeat across departments, so each key carries the path above it.
    switch (row.kind) {
        case ContactRow::Kind::Department:
            return QStringLiteral("d\x1f") + row.department;
        case ContactRow::Kind::Division:
            return QStringLiteral("v\x1f") + row.department + u'\x1f' + row.division;
        case ContactRow::Kind::User:
            break;
    }
    return QStringLiteral("u\x1f") + row.department + u'\x1f' + row.division + u'\x1f' +
           row.contact.userId;
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const {
    const ContactRow* r = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!r) return {};
    const bool person = r->kind == ContactRow::Kind::User;
    switch (role) {
        case KindRole:
            switch (r->kind) {
                case ContactRow::Kind::Department:
                    return QStringLiteral("department");
                case ContactRow::Kind::Division:
                    return QStringLiteral("division");
                case ContactRow::Kind::User:
                    return QStringLiteral("user");
            }
            return {};
        case DepartmentRole:
            return r->department;
        case DivisionRole:
            return r->division;
        case ContactRole:
            return person ? QVariant::fromValue(r->contact) : QVariant();
        case UserIdRole:
            return r->contact.userId;
        case Qt::DisplayRole:
            if (r->kind == ContactRow::Kind::Department) return r->department;
            if (r->kind == ContactRow::Kind::Division) return r->division;
            return r->contact.displayName;
        case DisplayNameRole:
            return r->contact.displayName;
        case EmailRole:
            return r->contact.email;
        case AvatarUrlRole:
            return r->contact.avatarUrl;
        case PeopleCountRole:
            return r->peopleCount;
        case IsFirstDivisionRole:
            return r->isFirstDivision;
        case IsLastInDepartmentRole:
            return r->isLastInDepartment;
        default:
            return {};
    }
}

QHash<int, QByteArray> ContactListModel::roleNames() const {
    return {
        {KindRole, "kind"},
        {DepartmentRole, "department"},
        {DivisionRole, "division"},
        {ContactRole, "contact"},
        {UserIdRole, "userId"},
        {DisplayNameRole, "displayName"},
        {EmailRole, "email"},
        {AvatarUrlRole, "avatarUrl"},
        {PeopleCountRole, "peopleCount"},
        {IsFirstDivisionRole, "isFirstDivision"},
        {IsLastInDepartmentRole, "isLastInDepartment"},
    };
}
