// Users, chat settings and source groups of the endpoint catalogue.
#include "services/api_service.h"
#include "services/api_support.h"

using namespace api_support;

QCoro::Task<QList<DepartmentGroup>> ApiService::getContacts() {
    const QJsonArray list = co_await _getList(QString::fromUtf8("api/users/contacts"),
                                              QString::fromUtf8("Lỗi tải danh bạ"));
    auto result = records<DepartmentGroup>(list, QLatin1String("contacts"));
    co_return result;
}

QCoro::Task<QSet<QString>> ApiService::getOnlineUserIds() {
    const QJsonArray list = co_await _getList(QString::fromUtf8("api/users/online"),
                                              QString::fromUtf8("Lỗi tải trạng thái online"));
    QSet<QString> ids;
    for (const QJsonValue& id : list) ids.insert(json_utils::toStr(id));
    co_return ids;
}

QCoro::Task<std::optional<QString>> ApiService::uploadAvatar(QString imagePath) {
    const QString fallback = QString::fromUtf8("Lỗi cập nhật ảnh đại diện");
    HttpRequest request = post(QString::fromUtf8("api/users/avatar"));
    request.multipart = avatarForm(imagePath, fallback);
    const QByteArray body = co_await fetch(*this, std::move(request), fallback);
    auto result = json_utils::toOptStr(objectOf(body).value(QLatin1String("avatarUrl")));
    co_return result;
}

QCoro::Task<void> ApiService::removeAvatar() {
    const QString fallback = QString::fromUtf8("Lỗi xoá ảnh đại diện");
    co_await fetch(*this, post(QString::fromUtf8("api/users/avatar/remove")), fallback);
}

QCoro::Task<ChatSettingsDto> ApiService::getChatSettings() {
    const QString fallback = QString::fromUtf8("Lỗi tải cài đặt chat");
    const QByteArray body =
        co_await fetch(*this, get(QString::fromUtf8("api/chat-settings")), fallback);
    auto result = record<ChatSettingsDto>(objectOf(body), QLatin1String("chat settings"));
    co_return result;
}

QCoro::Task<QList<SourceTypeDto>> ApiService::getSourceTypes() {
    const QJsonArray list = co_await _getList(QString::fromUtf8("api/source-conversations/types"),
                                              QString::fromUtf8("Lỗi tải danh sách loại nhóm"));
    auto result = records<SourceTypeDto>(list, QLatin1String("source types"));
    co_return result;
}

QCoro::Task<QString> ApiService::joinSourceConversation(QString sourceType, QString sourceCode) {
    const QString fallback = QString::fromUtf8("Lỗi tham gia nhóm trao đổi");
    QJsonObject body;
    body.insert(QLatin1String("sourceType"), sourceType);
    body.insert(QLatin1String("sourceCode"), sourceCode);
    const QByteArray answer = co_await fetch(
        *this, post(QString::fromUtf8("api/source-conversations/join"), body), fallback);
    auto result = json_utils::toStr(objectOf(answer).value(QLatin1String("conversationId")));
    co_return result;
}
