#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "models/message_dto.h"
#include "models/model_enums.h"
#include "utils/json_utils.h"

// One entry of a conversation's library: a link found in a message's text (url set), or the
// message's single attachment (media and file entries).
struct LibraryItem {
    Q_GADGET
    Q_PROPERTY(MessageDto message MEMBER message CONSTANT)
    Q_PROPERTY(QVariant url READ urlValue CONSTANT)
    Q_PROPERTY(QString key READ key CONSTANT)

public:
    MessageDto message;
    std::optional<QString> url;

    // One element of the library response's items: a message plus its optional url.
    static LibraryItem fromJson(const QJsonObject& json, json_utils::ReadIssues* issues = nullptr);
    // The items list of a library response.
    static QList<LibraryItem> listFromJson(const QJsonObject& response,
                                           json_utils::ReadIssues* issues = nullptr);

    // Stable identity for selection and list keys.
    QString key() const;

    bool operator==(const LibraryItem&) const = default;

private:
    QVariant urlValue() const;
};
