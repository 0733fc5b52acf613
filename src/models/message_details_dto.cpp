#include "message_details_dto.h"

#include "models/qml_values.h"

using namespace json_utils;

MessageEditDto MessageEditDto::fromJson(const QJsonObject& json, ReadIssues*) {
    MessageEditDto e;
    e.content = toStr(json.value(QLatin1String("content")));
    e.editedAt =
        toDate(json.value(QLatin1String("editedAt"))).value_or(QDateTime::currentDateTime());
    return e;
}

MessageDetailsDto MessageDetailsDto::fromJson(const QJsonObject& json, ReadIssues* issues) {
    MessageDetailsDto d;
    d.editedAt = toDate(json.value(QLatin1String("editedAt")));
    d.edits = readList<MessageEditDto>(json, QLatin1String("edits"), issues);
    d.pinnedAt = toDate(json.value(QLatin1String("pinnedAt")));
    d.pinnedByName = toStr(json.value(QLatin1String("pinnedByName")));
    d.readBy = readList<MemberDto>(json, QLatin1String("readBy"), issues);
    return d;
}

QVariant MessageDetailsDto::editedAtValue() const {
    return qmlValue(editedAt);
}
QVariantList MessageDetailsDto::editValues() const {
    return qmlList(edits);
}
QVariant MessageDetailsDto::pinnedAtValue() const {
    return qmlValue(pinnedAt);
}
QVariantList MessageDetailsDto::readByValues() const {
    return qmlList(readBy);
}
