#pragma once

#include <QDateTime>
#include <QString>

struct MessageDto;

// What a screen reader says for a row: one sentence of the facts a sighted reader takes in at a
// glance, in the order they matter.
namespace spoken_text {

// Sender ("Bạn" for the user's own), time, the text or the kind of content, then the state:
// "đã sửa", "đang gửi", "gửi lỗi".
QString message(const MessageDto& message, bool own, const QDateTime& now);

// Name, unread count, draft or last message, time.
QString conversation(const QString& name, int unreadCount, const QString& lastMessage,
                     const QString& draft, const QDateTime& lastSentAt, const QDateTime& now);

// "HH:mm" today, "Hôm qua HH:mm", otherwise "dd/MM/yyyy HH:mm".
QString timeOf(const QDateTime& at, const QDateTime& now);

}  // namespace spoken_text
