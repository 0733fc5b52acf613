#include "contact_dto.h"

#include "models/qml_values.h"

using namespace json_utils;

ContactDto ContactDto::fromJson(const QJsonObject& json, ReadIssues*) {
    ContactDto c;
    c.userId = toStr(json.value(QLatin1String("userId")));
    c.displayName = toStr(json.value(QLatin1String("displayName")));
    const QString email = toStr(json.value(QLatin1String("email")));
    if (email.contains(QLatin1Char('@'))) c.email = email;
    c.avatarUrl = toStr(json.value(QLatin1String("avatarUrl")));
    return c;
}

DivisionGroup DivisionGroup::fromJson(const QJsonObject& json, ReadIssues* issues) {
    DivisionGroup d;
    d.division = toStr(json.value(QLatin1String("division")));
    d.users = readList<ContactDto>(json, QLatin1String("users"), issues);
    return d;
}

DepartmentGroup DepartmentGroup::fromJson(const QJsonObject& json, ReadIssues* issues) {
    DepartmentGroup d;
    d.department = toStr(json.value(QLatin1String("department")));
    d.divisions = readList<DivisionGroup>(json, QLatin1String("divisions"), issues);
    return d;
}

QVariantList DivisionGroup::userValues() const {
    return qmlList(users);
}
QVariantList DepartmentGroup::divisionValues() const {
    return qmlList(divisions);
}
