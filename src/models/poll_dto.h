#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "utils/json_utils.h"

struct PollOptionDto {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QStringList voterIds MEMBER voterIds CONSTANT)

public:
    QString id;
    QString text;
    QStringList voterIds;

    static PollOptionDto fromJson(const QJsonObject& json,
                                  json_utils::ReadIssues* issues = nullptr);
    QJsonObject toJson() const;
    bool operator==(const PollOptionDto&) const = default;
};

struct PollDto {
    Q_GADGET
    Q_PROPERTY(QString question MEMBER question CONSTANT)
    Q_PROPERTY(bool allowMultiple MEMBER allowMultiple CONSTANT)
    Q_PROPERTY(bool isClosed MEMBER isClosed CONSTANT)
    Q_PROPERTY(QVariantList options READ optionValues CONSTANT)
    Q_PROPERTY(int voterCount READ voterCount CONSTANT)

public:
    QString question;
    bool allowMultiple = false;
    bool isClosed = false;
    QList<PollOptionDto> options;

    static PollDto fromJson(const QJsonObject& json, json_utils::ReadIssues* issues = nullptr);
    QJsonObject toJson() const;

    // Distinct users over all options: someone who chose two options counts once.
    int voterCount() const;
    // Ids of the options the user chose, in option order.
    Q_INVOKABLE QStringList optionIdsVotedBy(const QString& userId) const;

    bool operator==(const PollDto&) const = default;

private:
    QVariantList optionValues() const;
};
