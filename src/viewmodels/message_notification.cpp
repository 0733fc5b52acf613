#include "viewmodels/message_notification.h"

std::optional<MessageNotification> messageNotification(
    const MessageDto& message, const QString& currentUserId, bool notificationsEnabled,
    const std::optional<ConversationDto>& conversation) {
    if (message.senderId == currentUserId || message.type == MessageType::System) return {};
    if (!notificationsEnabled) return {};
    if (conversation && conversation->isMuted()) return {};

    QString body;
    const std::optional<AttachmentDto> first = message.attachment();
    if (!first || first->durationMs) {
        body = message.content;
    } else if (message.isAlbum()) {
        body = QStringLiteral("Đã gửi %1 ảnh/video").arg(message.attachments.size());
    } else if (!message.imageUrl) {
        body = QStringLiteral("Đã gửi file ") + first->fileName;
    } else {
        body = QStringLiteral("Đã gửi một ảnh");
    }
    const bool group = conversation && conversation->type == ConversationType::Group;
    const QString title =
        group ? conversation->name + QStringLiteral(": ") + message.senderName : message.senderName;
    return MessageNotification{title, body};
}
