#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include "utils/json_utils.h"

// A contact card, carried in a contact message's payload.
struct ContactCardDto {
    Q_GADGET
    Q_PROPERTY(QString userId MEMBER userId CONSTANT)
    Q_PROPERTY(QString displayName MEMBER displayName CONSTANT)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl CONSTANT)
    Q_PROPERTY(QString department MEMBER department CONSTANT)

public:
    QString userId;
    QString displayName;
    QString avatarUrl;
    QString department;

    static ContactCardDto fromJson(const QJsonObject& json,
                                   json_utils::ReadIssues* issues = nullptr);
    QJsonObject toJson() const;
    bool operator==(const ContactCardDto&) const = default;
};
