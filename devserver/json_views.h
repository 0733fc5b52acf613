#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "store.h"

namespace devserver {

// The JSON the server sends, shaped for one viewer (reactions, direct names and unread counts
// depend on who asks). `base` is the server's base URL ending in "/".
QString isoTime(const QDateTime& time);  // UTC with milliseconds and "Z"
QJsonValue isoTimeOrNull(const QDateTime& time);
QString absoluteUrl(const QString& base, const QString& url);
QString userAvatarUrl(const User& user, const QString& base);
QString conversationAvatarUrl(const Store& store, const Conversation& c, const QString& viewerId,
                              const QString& base);

QJsonObject attachmentJson(const Attachment& a, const QString& base);
QJsonObject pollJson(const Poll& poll);
QJsonObject messageJson(const Store& store, const Message& m, const QString& viewerId,
                        const QString& base);
QJsonArray messagesJson(const Store& store, const QList<const Message*>& list,
                        const QString& viewerId, const QString& base);
QJsonObject memberJson(const Store& store, const Member& m, const QString& base);
QJsonObject conversationJson(const Store& store, const Conversation& c, const QString& viewerId,
                             const QString& base);
QJsonObject contactJson(const User& u, const QString& base);

// Reading an attachment object sent by a client (hub file notifications); empty id on error.
Attachment attachmentFromJson(const QJsonObject& o);

}  // namespace devserver
