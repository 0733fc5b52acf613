#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <exception>
#include <memory>
#include <optional>

#include "models/attachment_dto.h"
#include "models/chat_settings_dto.h"
#include "models/contact_dto.h"
#include "models/conversation_dto.h"
#include "models/message_details_dto.h"
#include "models/message_dto.h"
#include "models/model_enums.h"
#include "models/reaction_dto.h"
#include "models/storage_item.h"
#include "services/api_exception.h"
#include "services/api_results.h"
#include "services/http_client.h"
#include "services/shared_flight.h"
#include "services/upload_source.h"

class AppSession;

// The one REST client: bearer token on every request, one shared token refresh for all requests
// that fail with 401 together, a single repeat per request, and the end of the session when the
// server refuses the refresh token.
class ApiService : public QObject {
    Q_OBJECT

public:
    struct Options {
        QUrl baseUrl;
        HttpTimeouts timeouts;
        bool allowPlainHttpToLoopback = false;
        // Certificate authorities trusted beside the system's (development servers only).
        QList<QSslCertificate> extraAuthorities{};
    };

    ApiService(Options options, AppSession& session, QObject* parent = nullptr);
    ~ApiService() override;

    // true: a fresh access token is held; false: not renewed; absent: failed for a reason that
    // says nothing about the tokens (offline, time-out, server error). Concurrent calls share one.
    QCoro::Task<std::optional<bool>> refreshToken();
    // Clears the session (and its cache) and announces the end of the session once.
    QCoro::Task<void> _onAuthFailure();
    static ApiException _toApiException(const HttpError& error, const QString& fallback);
    // The server's own message in an error body: plain text only. Empty bodies, HTML pages and
    // JSON documents give nothing (the caller's fallback and status code are shown instead).
    static std::optional<QString> serverMessageOf(const QByteArray& body);

    // Authenticated requests (bearer header, refresh and one repeat on 401).
    QCoro::Task<HttpResponse> send(HttpRequest request);
    // Requests that must never trigger a refresh: sign-in, single sign-on, refresh, sign-out.
    QCoro::Task<HttpResponse> sendPlain(HttpRequest request);
    QCoro::Task<QJsonArray> _getList(QString path, QString fallback, QUrlQuery query = {});

    // Closes both clients at once (requests in flight fail) and ends the expiry events.
    void dispose();

    AppSession& session() const { return m_session; }
    // Credentials for proxies that ask for them, shared with every other client of the process.
    void setProxyAuth(ProxyAuth* auth);
    QUrl baseUrl() const { return m_options.baseUrl; }

    // For tests: how many refresh requests reached the server from this client.
    int refreshRequestsSent() const { return m_refreshRequestsSent; }

    // ---- Endpoint catalogue --------------------------------------------------------------
    // Each operation throws ApiException with its own fallback text when the request fails, and
    // a decoding error (std::runtime_error) when the answer has the wrong shape.

    // Conversations and messages (api_conversations.cpp).
    QCoro::Task<QList<ConversationDto>> getConversations();
    // Fifty messages, older than `before` when given.
    QCoro::Task<QList<MessageDto>> getMessages(QString conversationId,
                                               std::optional<QDateTime> before = {});
    QCoro::Task<QList<MessageDto>> getPinnedMessages(QString conversationId);
    QCoro::Task<ReceiptMap> getReceipts(QString conversationId);
    QCoro::Task<LibraryPage> getLibrary(QString conversationId, LibraryKind kind,
                                        LibraryFilter filter, int pageSize,
                                        std::optional<QDateTime> before = {});
    QCoro::Task<void> hideConversation(QString conversationId);
    // No end time unmutes.
    QCoro::Task<void> muteConversation(QString conversationId, std::optional<QDateTime> until);
    QCoro::Task<void> pinConversation(QString conversationId, bool isPinned);
    QCoro::Task<void> uploadGroupAvatar(QString conversationId, QString imagePath);
    QCoro::Task<void> removeGroupAvatar(QString conversationId);
    QCoro::Task<MessageDetailsDto> getMessageDetails(QString messageId);
    QCoro::Task<QList<ReactionUserDto>> getReactions(QString messageId);

    // Users, settings and source groups (api_users.cpp).
    QCoro::Task<QList<DepartmentGroup>> getContacts();
    QCoro::Task<QSet<QString>> getOnlineUserIds();
    // The new picture's address, when the server gives one.
    QCoro::Task<std::optional<QString>> uploadAvatar(QString imagePath);
    QCoro::Task<void> removeAvatar();
    QCoro::Task<ChatSettingsDto> getChatSettings();
    QCoro::Task<QList<SourceTypeDto>> getSourceTypes();
    // The joined conversation's id ("" when the server names none).
    QCoro::Task<QString> joinSourceConversation(QString sourceType, QString sourceCode);

    // Uploads (api_files.cpp). `progress` gets (bytes sent, total bytes).
    using UploadProgress = std::function<void(qint64 sent, qint64 total)>;
    QCoro::Task<AttachmentDto> uploadFile(QString conversationId, UploadSource source,
                                          UploadProgress progress = {});
    QCoro::Task<StorageUploadDto> uploadStorageFile(UploadSource source,
                                                    UploadProgress progress = {});

    // Personal storage (api_storage.cpp).
    QCoro::Task<StoragePage> getStorageItems(StorageFilter filter,
                                             std::optional<QDateTime> before = {});
    QCoro::Task<StorageItemDto> createStorageItem(QList<StorageUploadDto> files,
                                                  std::optional<QString> content,
                                                  QStringList tags = {});
    QCoro::Task<StorageItemDto> updateStorageItem(QString itemId, std::optional<QString> content,
                                                  QStringList tags);
    // To the trash.
    QCoro::Task<StorageItemDto> deleteStorageItem(QString itemId);
    QCoro::Task<StorageItemDto> restoreStorageItem(QString itemId);
    // For ever.
    QCoro::Task<void> purgeStorageItem(QString itemId);
    // One file of the item, or all of them without `fileId`.
    QCoro::Task<QList<AttachmentDto>> copyStorageItemToChat(QString itemId, QString conversationId,
                                                            std::optional<QString> fileId = {});
    // One attachment, or the whole message without `attachmentId`.
    QCoro::Task<StorageItemDto> saveMessageToStorage(QString messageId,
                                                     std::optional<QString> attachmentId = {});
    QCoro::Task<QList<StorageItemDto>> deleteStorageItems(QStringList itemIds);
    QCoro::Task<QList<StorageItemDto>> restoreStorageItems(QStringList itemIds);
    QCoro::Task<QList<StorageItemDto>> addStorageTags(QStringList itemIds, QStringList tags);
    QCoro::Task<void> purgeStorageItems(QStringList itemIds);
    // How many items the server purged.
    QCoro::Task<qint64> emptyStorageTrash();
    QCoro::Task<QList<StorageTagDto>> getStorageTags();
    QCoro::Task<StorageUsageDto> getStorageUsage();

private:
    using FormFields = QList<std::pair<QString, QString>>;
    // Gives the answer object of an upload; `fields` follow the file in the form.
    QCoro::Task<QJsonObject> _upload(QString path, UploadSource source, UploadProgress progress,
                                     FormFields fields);
    QCoro::Task<QJsonObject> _uploadInChunks(QString path, UploadSource source,
                                             UploadProgress progress, FormFields fields);
    // ---- End of the endpoint catalogue ---------------------------------------------------

Q_SIGNALS:
    void sessionExpired();

private:
    using RefreshFlight = SharedFlight<std::optional<bool>>;
    QCoro::Task<void> runRefresh(std::shared_ptr<RefreshFlight> flight);
    QCoro::Task<std::optional<bool>> _doRefresh();
    QString bearer() const;

    Options m_options;
    AppSession& m_session;
    HttpClient* m_dio;
    HttpClient* m_plainDio;
    std::shared_ptr<RefreshFlight> m_refresh;
    bool m_disposed = false;
    int m_refreshRequestsSent = 0;
};
