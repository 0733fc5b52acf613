#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include "utils/json_utils.h"

// One person of the company directory.
struct ContactDto {
    Q_GADGET
    Q_PROPERTY(QString userId MEMBER userId CONSTANT)
    Q_PROPERTY(QString displayName MEMBER displayName CONSTANT)
    Q_PROPERTY(QString email MEMBER email CONSTANT)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl CONSTANT)

public:
    QString userId;
    QString displayName;
    QString email;  // "" unless the server's text contains "@" (placeholders, bare account names)
    QString avatarUrl;

    static ContactDto fromJson(const QJsonObject& json, json_utils::ReadIssues* issues = nullptr);
    bool operator==(const ContactDto&) const = default;
};

struct DivisionGroup {
    Q_GADGET
    Q_PROPERTY(QString division MEMBER division CONSTANT)
    Q_PROPERTY(QVariantList users READ userValues CONSTANT)

public:
    QString division;
    QList<ContactDto> users;

    static DivisionGroup fromJson(const QJsonObject& json,
                                  json_utils::ReadIssues* issues = nullptr);
    bool operator==(const DivisionGroup&) const = default;

private:
    QVariantList userValues() const;
};

// One department of the directory, as the contacts endpoint lists them.
struct DepartmentGroup {
    Q_GADGET
    Q_PROPERTY(QString department MEMBER department CONSTANT)
    Q_PROPERTY(QVariantList divisions READ divisionValues CONSTANT)

public:
    QString department;
    QList<DivisionGroup> divisions;

    static DepartmentGroup fromJson(const QJsonObject& json,
                                    json_utils::ReadIssues* issues = nullptr);
    bool operator==(const DepartmentGroup&) const = default;

private:
    QVariantList divisionValues() const;
};
