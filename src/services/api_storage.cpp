// Personal storage of the endpoint catalogue.
#include "services/api_service.h"
#include "services/api_support.h"

using namespace api_support;

namespace {

constexpr int kStoragePageSize = 50;
// Copying an item's files into a chat is done by the server and may take long.
constexpr int kCopyToChatReceiveMs = 300'000;

QString itemPath(const QString& id, const QString& fallback, const char* action) {
    return QLatin1String("api/storage/items/") + segment(id, fallback) + QLatin1Char('/') +
           QLatin1String(action);
}

QJsonObject idsBody(const QStringList& itemIds) {
    QJsonObject body;
    body.insert(QLatin1String("itemIds"), QJsonArray::fromStringList(itemIds));
    return body;
}

// Single-item operations must name the item they changed.
StorageItemDto changedItem(const QByteArray& body, const QString& fallback) {
    const QJsonObject answer = objectOf(body);
    if (answer.isEmpty()) throw ApiException(fallback);
    return record<StorageItemDto>(answer, QLatin1String("storage item"));
}

}  // namespace

QCoro::Task<StoragePage> ApiService::getStorageItems(StorageFilter filter,
                                                     std::optional<QDateTime> before) {
    const QString fallback = QString::fromUtf8("Lỗi tải kho cá nhân");
    QUrlQuery query;
    addParam(query, QString::fromUtf8("pageSize"), QString::number(kStoragePageSize));
    if (before) addParam(query, QString::fromUtf8("before"), json_utils::dateText(*before));
    filter.addTo(query);
    const QByteArray body =
        co_await fetch(*this, get(QString::fromUtf8("api/storage/items"), query), fallback);
    auto [hasMore, items] = page<StorageItemDto>(objectOf(body), QLatin1String("storage items"));
    co_return StoragePage{hasMore, std::move(items)};
}

QCoro::Task<StorageItemDto> ApiService::createStorageItem(QList<StorageUploadDto> files,
                                                          std::optional<QString> content,
                                                          QStringList tags) {
    const QString fallback = QString::fromUtf8("Lỗi lưu vào kho");
    QJsonObject body;
    body.insert(QLatin1String("content"), json_utils::fromOpt(content));
    body.insert(QLatin1String("files"), json_utils::writeList(files));
    body.insert(QLatin1String("tags"), QJsonArray::fromStringList(tags));
    const QByteArray answer =
        co_await fetch(*this, post(QString::fromUtf8("api/storage/items"), body), fallback);
    auto result = changedItem(answer, fallback);
    co_return result;
}

QCoro::Task<StorageItemDto> ApiService::updateStorageItem(QString itemId,
                                                          std::optional<QString> content,
                                                          QStringList tags) {
    const QString fallback = QString::fromUtf8("Lỗi cập nhật dữ liệu");
    QJsonObject body;
    body.insert(QLatin1String("content"), json_utils::fromOpt(content));
    body.insert(QLatin1String("tags"), QJsonArray::fromStringList(tags));
    const QByteArray answer =
        co_await fetch(*this, post(itemPath(itemId, fallback, "update"), body), fallback);
    auto result = changedItem(answer, fallback);
    co_return result;
}

QCoro::Task<StorageItemDto> ApiService::deleteStorageItem(QString itemId) {
    const QString fallback = QString::fromUtf8("Lỗi xoá dữ liệu");
    const QByteArray answer =
        co_await fetch(*this, post(itemPath(itemId, fallback, "delete")), fallback);
    auto result = changedItem(answer, fallback);
    co_return result;
}

QCoro::Task<StorageItemDto> ApiService::restoreStorageItem(QString itemId) {
    const QString fallback = QString::fromUtf8("Lỗi khôi phục dữ liệu");
    const QByteArray answer =
        co_await fetch(*this, post(itemPath(itemId, fallback, "restore")), fallback);
    auto result = changedItem(answer, fallback);
    co_return result;
}

QCoro::Task<void> ApiService::purgeStorageItem(QString itemId) {
    const QString fallback = QString::fromUtf8("Lỗi xoá vĩnh viễn");
    co_await fetch(*this, post(itemPath(itemId, fallback, "purge")), fallback);
}

QCoro::Task<QList<AttachmentDto>> ApiService::copyStorageItemToChat(QString itemId,
                                                                    QString conversationId,
                                                                    std::optional<QString> fileId) {
    const QString fallback = QString::fromUtf8("Lỗi gửi từ kho");
    QJsonObject body;
    body.insert(QLatin1String("conversationId"), conversationId);
    body.insert(QLatin1String("fileId"), json_utils::fromOpt(fileId));
    HttpRequest request = post(itemPath(itemId, fallback, "to-chat"), body);
    request.receiveTimeoutMs = kCopyToChatReceiveMs;
    const QByteArray answer = co_await fetch(*this, std::move(request), fallback);
    auto result = records<AttachmentDto>(arrayOf(answer), QLatin1String("attachments"));
    co_return result;
}

QCoro::Task<StorageItemDto> ApiService::saveMessageToStorage(QString messageId,
                                                             std::optional<QString> attachmentId) {
    const QString fallback = QString::fromUtf8("Lỗi lưu vào kho");
    QJsonObject body;
    body.insert(QLatin1String("messageId"), messageId);
    body.insert(QLatin1String("attachmentId"), json_utils::fromOpt(attachmentId));
    const QByteArray answer =
        co_await fetch(*this, post(QString::fromUtf8("api/storage/from-message"), body), fallback);
    auto result = changedItem(answer, fallback);
    co_return result;
}

QCoro::Task<QList<StorageItemDto>> ApiService::deleteStorageItems(QStringList itemIds) {
    const QString fallback = QString::fromUtf8("Lỗi xoá dữ liệu");
    const QByteArray answer = co_await fetch(
        *this, post(QString::fromUtf8("api/storage/batch/delete"), idsBody(itemIds)), fallback);
    auto result = records<StorageItemDto>(arrayOf(answer), QLatin1String("storage items"));
    co_return result;
}

QCoro::Task<QList<StorageItemDto>> ApiService::restoreStorageItems(QStringList itemIds) {
    const QString fallback = QString::fromUtf8("Lỗi khôi phục dữ liệu");
    const QByteArray answer = co_await fetch(
        *this, post(QString::fromUtf8("api/storage/batch/restore"), idsBody(itemIds)), fallback);
    auto result = records<StorageItemDto>(arrayOf(answer), QLatin1String("storage items"));
    co_return result;
}

QCoro::Task<QList<StorageItemDto>> ApiService::addStorageTags(QStringList itemIds,
                                                              QStringList tags) {
    const QString fallback = QString::fromUtf8("Lỗi thêm tag");
    QJsonObject body = idsBody(itemIds);
    body.insert(QLatin1String("tags"), QJsonArray::fromStringList(tags));
    const QByteArray answer =
        co_await fetch(*this, post(QString::fromUtf8("api/storage/batch/tags"), body), fallback);
    auto result = records<StorageItemDto>(arrayOf(answer), QLatin1String("storage items"));
    co_return result;
}

QCoro::Task<void> ApiService::purgeStorageItems(QStringList itemIds) {
    const QString fallback = QString::fromUtf8("Lỗi khi xoá");
    co_await fetch(*this, post(QString::fromUtf8("api/storage/batch/purge"), idsBody(itemIds)),
                   fallback);
}

QCoro::Task<qint64> ApiService::emptyStorageTrash() {
    const QString fallback = QString::fromUtf8("Lỗi dọn thùng rác");
    const QByteArray answer =
        co_await fetch(*this, post(QString::fromUtf8("api/storage/trash/empty")), fallback);
    // A number or its text; anything else counts as nothing purged.
    auto result = json_utils::toInt(objectOf(answer).value(QLatin1String("purged")), 0);
    co_return result;
}

QCoro::Task<QList<StorageTagDto>> ApiService::getStorageTags() {
    const QJsonArray list = co_await _getList(QString::fromUtf8("api/storage/tags"),
                                              QString::fromUtf8("Lỗi tải danh sách tag"));
    auto result = records<StorageTagDto>(list, QLatin1String("storage tags"));
    co_return result;
}

QCoro::Task<StorageUsageDto> ApiService::getStorageUsage() {
    const QString fallback = QString::fromUtf8("Lỗi tải dung lượng kho");
    const QByteArray body =
        co_await fetch(*this, get(QString::fromUtf8("api/storage/usage")), fallback);
    auto result = record<StorageUsageDto>(objectOf(body), QLatin1String("storage usage"));
    co_return result;
}
