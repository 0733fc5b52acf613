#include "viewmodels/spoken_text.h"

#include <QStringList>

#include "models/message_dto.h"

namespace spoken_text {
namespace {

QString contentOf(const MessageDto& m) {
    if (m.isDeleted) return MessageDto::kDeletedText;
    const auto withCaption = [&](const QString& label) {
        return m.caption && !m.caption->isEmpty() ? label + QStringLiteral(": ") + *m.caption
                                                  : label;
    };
    switch (m.type) {
        case MessageType::Text:
            return m.content;
        case MessageType::System:
            return m.preview();
        case MessageType::Image:
            if (m.isAlbum())
                return withCaption(QStringLiteral("Album %1 ảnh").arg(m.attachments.size()));
            return withCaption(QStringLiteral("Hình ảnh"));
        case MessageType::File: {
            const auto a = m.attachment();
            if (a && a->durationMs && !a->waveform.isEmpty())
                return QStringLiteral("Tin nhắn thoại");
            if (m.isAlbum())
                return withCaption(QStringLiteral("Album %1 ảnh").arg(m.attachments.size()));
            if (m.imageUrl) return withCaption(QStringLiteral("Hình ảnh"));
            return withCaption(QStringLiteral("File ") + (a ? a->fileName : m.content));
        }
        case MessageType::Contact:
            return QStringLiteral("Danh thiếp ") +
                   (m.contactCard ? m.contactCard->displayName : m.content);
        case MessageType::Location:
            return QStringLiteral("Vị trí") + (m.location && m.location->address
                                                   ? QStringLiteral(": ") + *m.location->address
                                                   : QString());
        case MessageType::Poll:
            return QStringLiteral("Bình chọn: ") + (m.poll ? m.poll->question : m.content);
    }
    return m.content;
}

}  // namespace

QString timeOf(const QDateTime& at, const QDateTime& now) {
    if (!at.isValid()) return {};
    const QDateTime local = at.toLocalTime();
    const QDate day = local.date();
    const QDate today = now.toLocalTime().date();
    const QString time = local.toString(QStringLiteral("HH:mm"));
    if (day == today) return time;
    if (day == today.addDays(-1)) return QStringLiteral("Hôm qua ") + time;
    return local.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString message(const MessageDto& m, bool own, const QDateTime& now) {
    QStringList parts;
    // A system message names its sender inside its own text.
    if (m.type != MessageType::System || m.isDeleted)
        parts << (own ? QStringLiteral("Bạn") : m.senderName);
    parts << timeOf(m.sentAt, now) << contentOf(m);
    if (m.sendStatus == MessageSendStatus::Sending)
        parts << QStringLiteral("đang gửi");
    else if (m.sendStatus == MessageSendStatus::Failed)
        parts << QStringLiteral("gửi lỗi");
    else if (m.isEdited && !m.isDeleted)
        parts << QStringLiteral("đã sửa");
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

QString conversation(const QString& name, int unreadCount, const QString& lastMessage,
                     const QString& draft, const QDateTime& lastSentAt, const QDateTime& now) {
    QStringList parts{name};
    if (unreadCount > 0) parts << QStringLiteral("%1 tin nhắn chưa đọc").arg(unreadCount);
    if (!draft.isEmpty())
        parts << QStringLiteral("Nháp: ") + draft;
    else if (!lastMessage.isEmpty())
        parts << lastMessage;
    parts << timeOf(lastSentAt, now);
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

}  // namespace spoken_text
