// Conversations and messages of the endpoint catalogue.
#include "services/api_service.h"
#include "services/api_support.h"

using namespace api_support;

namespace {

QString conversationPath(const QString& id, const QString& fallback, const char* rest = nullptr) {
    QString path = QLatin1String("api/conversations/") + segment(id, fallback);
    if (rest) path += QLatin1Char('/') + QLatin1String(rest);
    return path;
}

QString messagePath(const QString& id, const QString& fallback, const char* rest) {
    return QLatin1String("api/messages/") + segment(id, fallback) + QLatin1Char('/') +
           QLatin1String(rest);
}

}  // namespace

QCoro::Task<QList<ConversationDto>> ApiService::getConversations() {
    const QJsonArray list = co_await _getList(QString::fromUtf8("api/conversations"),
                                              QString::fromUtf8("Lỗi tải danh sách hội thoại"));
    auto result = records<ConversationDto>(list, QLatin1String("conversations"));
    co_return result;
}

QCoro::Task<QList<MessageDto>> ApiService::getMessages(QString conversationId,
                                                       std::optional<QDateTime> before) {
    const QString fallback = QString::fromUtf8("Lỗi tải tin nhắn");
    QUrlQuery query;
    addParam(query, QString::fromUtf8("pageSize"), QString::number(50));
    if (before) addParam(query, QString::fromUtf8("before"), json_utils::dateText(*before));
    const QJsonArray list =
        co_await _getList(conversationPath(conversationId, fallback, "messages"), fallback, query);
    auto result = records<MessageDto>(list, QLatin1String("messages"));
    co_return result;
}

QCoro::Task<QList<MessageDto>> ApiService::getPinnedMessages(QString conversationId) {
    const QString fallback = QString::fromUtf8("Lỗi tải tin nhắn đã ghim");
    const QJsonArray list =
        co_await _getList(conversationPath(conversationId, fallback, "pinned-messages"), fallback);
    auto result = records<MessageDto>(list, QLatin1String("pinned messages"));
    co_return result;
}

QCoro::Task<ReceiptMap> ApiService::getReceipts(QString conversationId) {
    const QString fallback = QString::fromUtf8("Lỗi tải trạng thái tin nhắn");
    const QJsonArray list =
        co_await _getList(conversationPath(conversationId, fallback, "receipts"), fallback);
    ReceiptMap receipts;
    for (const QJsonValue& element : list) {
        if (!element.isObject()) throw std::runtime_error("receipts: element is not an object");
        const QJsonObject json = element.toObject();
        // A later entry for the same user replaces an earlier one.
        receipts.insert(
            json_utils::toStr(json.value(QLatin1String("userId"))),
            ReceiptTimes{json_utils::toDate(json.value(QLatin1String("lastDeliveredAt"))),
                         json_utils::toDate(json.value(QLatin1String("lastReadAt")))});
    }
    co_return receipts;
}

QCoro::Task<LibraryPage> ApiService::getLibrary(QString conversationId, LibraryKind kind,
                                                LibraryFilter filter, int pageSize,
                                                std::optional<QDateTime> before) {
    const QString fallback = QString::fromUtf8("Lỗi tải ảnh, file, link");
    QUrlQuery query;
    addParam(query, QString::fromUtf8("kind"), libraryKindName(kind));
    addParam(query, QString::fromUtf8("pageSize"), QString::number(pageSize));
    if (before) addParam(query, QString::fromUtf8("before"), json_utils::dateText(*before));
    filter.addTo(query);
    const QByteArray body = co_await fetch(
        *this, get(conversationPath(conversationId, fallback, "library"), query), fallback);
    auto [hasMore, items] = page<LibraryItem>(objectOf(body), QLatin1String("library"));
    co_return LibraryPage{hasMore, std::move(items)};
}

QCoro::Task<void> ApiService::hideConversation(QString conversationId) {
    const QString fallback = QString::fromUtf8("Lỗi xoá hội thoại");
    co_await fetch(*this, post(conversationPath(conversationId, fallback, "hide")), fallback);
}

QCoro::Task<void> ApiService::muteConversation(QString conversationId,
                                               std::optional<QDateTime> until) {
    const QString fallback = QString::fromUtf8("Lỗi cài đặt thông báo");
    QJsonObject body;
    body.insert(QLatin1String("muteEndsAt"), json_utils::fromDate(until));
    co_await fetch(*this, post(conversationPath(conversationId, fallback, "mute"), body), fallback);
}

QCoro::Task<void> ApiService::pinConversation(QString conversationId, bool isPinned) {
    const QString fallback = isPinned ? QString::fromUtf8("Lỗi ghim hội thoại")
                                      : QString::fromUtf8("Lỗi bỏ ghim hội thoại");
    QJsonObject body;
    body.insert(QLatin1String("isPinned"), isPinned);
    co_await fetch(*this, post(conversationPath(conversationId, fallback, "pin"), body), fallback);
}

QCoro::Task<void> ApiService::uploadGroupAvatar(QString conversationId, QString imagePath) {
    const QString fallback = QString::fromUtf8("Lỗi đổi ảnh nhóm");
    HttpRequest request = post(conversationPath(conversationId, fallback, "avatar"));
    request.multipart = avatarForm(imagePath, fallback);
    co_await fetch(*this, std::move(request), fallback);
}

QCoro::Task<void> ApiService::removeGroupAvatar(QString conversationId) {
    const QString fallback = QString::fromUtf8("Lỗi xoá ảnh nhóm");
    co_await fetch(*this, post(conversationPath(conversationId, fallback, "avatar/remove")),
                   fallback);
}

QCoro::Task<MessageDetailsDto> ApiService::getMessageDetails(QString messageId) {
    const QString fallback = QString::fromUtf8("Lỗi tải chi tiết tin nhắn");
    const QByteArray body =
        co_await fetch(*this, get(messagePath(messageId, fallback, "details")), fallback);
    auto result = record<MessageDetailsDto>(objectOf(body), QLatin1String("message details"));
    co_return result;
}

QCoro::Task<QList<ReactionUserDto>> ApiService::getReactions(QString messageId) {
    const QString fallback = QString::fromUtf8("Lỗi tải danh sách cảm xúc");
    const QJsonArray list =
        co_await _getList(messagePath(messageId, fallback, "reactions"), fallback);
    auto result = records<ReactionUserDto>(list, QLatin1String("reactions"));
    co_return result;
}
