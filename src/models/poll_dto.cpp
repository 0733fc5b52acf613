#include "poll_dto.h"

#include <QJsonArray>
#include <QSet>

#include "models/qml_values.h"

using namespace json_utils;

PollOptionDto PollOptionDto::fromJson(const QJsonObject& json, ReadIssues* issues) {
    PollOptionDto o;
    o.id = toStr(json.value(QLatin1String("id")));
    o.text = toStr(json.value(QLatin1String("text")));
    for (const QJsonValue& voter : arrayAt(json, QLatin1String("voterIds"), issues)) {
        o.voterIds.append(toStr(voter));
    }
    return o;
}

QJsonObject PollOptionDto::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("text"), text},
        {QStringLiteral("voterIds"), QJsonArray::fromStringList(voterIds)},
    };
}

PollDto PollDto::fromJson(const QJsonObject& json, ReadIssues* issues) {
    PollDto p;
    p.question = toStr(json.value(QLatin1String("question")));
    p.allowMultiple = toBool(json.value(QLatin1String("allowMultiple")));
    p.isClosed = toBool(json.value(QLatin1String("isClosed")));
    p.options = readList<PollOptionDto>(json, QLatin1String("options"), issues);
    return p;
}

QJsonObject PollDto::toJson() const {
    return QJsonObject{
        {QStringLiteral("question"), question},
        {QStringLiteral("allowMultiple"), allowMultiple},
        {QStringLiteral("isClosed"), isClosed},
        {QStringLiteral("options"), writeList(options)},
    };
}

int PollDto::voterCount() const {
    QSet<QString> voters;
    for (const PollOptionDto& option : options) {
        for (const QString& id : option.voterIds) voters.insert(id);
    }
    return int(voters.size());
}

QStringList PollDto::optionIdsVotedBy(const QString& userId) const {
    QStringList ids;
    for (const PollOptionDto& option : options) {
        if (option.voterIds.contains(userId)) ids.append(option.id);
    }
    return ids;
}

QVariantList PollDto::optionValues() const {
    return qmlList(options);
}
