#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "viewmodels/view_model_registry.h"

class SecureStore;
class Preferences;
class AppSession;
class ApiService;
class AuthService;
class SignalRService;
class SignalRConnectedVM;
class LocalDatabase;
class MessageRepository;
class ConversationRepository;
class OutboxVM;
class DraftsVM;
class ConversationListVM;
class OnlineUsersVM;
class ChatSettingsVM;
class NotificationSettingsVM;
class QuietHoursVM;
class CurrentUserVM;
class AttachmentDownloader;
class AppLock;
class ProxyAuth;

struct ClientCoreConfig {
    QUrl baseUrl;
    // Development builds and tests may speak plain HTTP to loopback; nothing else may.
    bool allowPlainHttpToLoopback = false;
    // Where the encrypted caches live.
    QString dataFolder;
    // Certificate authorities trusted beside the system's: a development server's own, and only
    // in development builds (see TlsTrust).
    QList<QSslCertificate> extraAuthorities{};
    // The application's temporary folder (attachment downloads); the system's when empty.
    QString tempFolder{};
};

// Everything of one signed-in client below the user interface: the services for the life of the
// process, and the view models, which end with the session of the user they were made for.
class ClientCore : public QObject {
    Q_OBJECT

public:
    ClientCore(ClientCoreConfig config, SecureStore& secure, Preferences& preferences,
               QObject* parent = nullptr);
    ~ClientCore() override;

    SecureStore& secureStore() const { return m_secure; }
    Preferences& preferences() const { return m_preferences; }
    AppSession& session() const { return *m_session; }
    ApiService& api() const { return *m_api; }
    AuthService& auth() const { return *m_auth; }
    SignalRService& hub() const { return *m_hub; }
    SignalRConnectedVM& hubConnected() const { return *m_hubConnected; }
    LocalDatabase& database() const { return *m_database; }
    MessageRepository& messages() const { return *m_messages; }
    ConversationRepository& conversations() const { return *m_conversations; }
    ViewModelRegistry& viewModels() const { return *m_viewModels; }
    AttachmentDownloader& downloader() const { return *m_downloader; }
    AppLock& appLock() const { return *m_appLock; }
    // The credentials of proxies that ask for them, for every client of the process.
    ProxyAuth& proxyAuth() const { return *m_proxyAuth; }
    // The application's temporary folder.
    QString tempFolder() const;

    // The signed-in user's outbox and drafts, made on first use; null while nobody is signed in.
    OutboxVM* outbox();
    DraftsVM* drafts();
    // The one conversation list of the session; null while nobody is signed in.
    ConversationListVM* conversationList();
    // The session's online users, chat settings, current user and notification switch; null
    // while nobody is signed in.
    OnlineUsersVM* onlineUsers();
    ChatSettingsVM* chatSettings();
    CurrentUserVM* currentUser();
    NotificationSettingsVM* notificationSettings();
    QuietHoursVM* quietHours();

    // Platform facilities the user interface supplies: the picture picker behind the avatar change
    // (a local image file, or nothing when cancelled) and the eviction of an address from the
    // network image cache. Both may be set at any time; until then the picker cancels.
    using ImagePicker = std::function<QCoro::Task<std::optional<QString>>(QString source)>;
    using ImageCacheEvictor = std::function<void(QString url)>;
    void setImagePicker(ImagePicker picker) { m_imagePicker = std::move(picker); }
    void setImageCacheEvictor(ImageCacheEvictor evictor) { m_imageEvictor = std::move(evictor); }
    const ImagePicker& imagePicker() const { return m_imagePicker; }
    const ImageCacheEvictor& imageCacheEvictor() const { return m_imageEvictor; }

Q_SIGNALS:
    // The signed-in user changed: the outbox, drafts and every view model were dropped.
    void userStoresChanged();

private:
    void onSessionChanged();
    // A view model of the session held by the registry until the session ends.
    template <class T>
    T* sessionShared();

    ClientCoreConfig m_config;
    SecureStore& m_secure;
    Preferences& m_preferences;
    std::unique_ptr<ProxyAuth> m_proxyAuth;
    std::unique_ptr<AppSession> m_session;
    std::unique_ptr<ApiService> m_api;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<SignalRService> m_hub;
    std::unique_ptr<SignalRConnectedVM> m_hubConnected;
    std::unique_ptr<LocalDatabase> m_database;
    std::unique_ptr<MessageRepository> m_messages;
    std::unique_ptr<ConversationRepository> m_conversations;
    std::unique_ptr<ViewModelRegistry> m_viewModels;
    std::unique_ptr<AttachmentDownloader> m_downloader;
    std::unique_ptr<AppLock> m_appLock;
    std::unique_ptr<OutboxVM> m_outbox;
    std::unique_ptr<DraftsVM> m_drafts;
    QString m_storesUser;
    ImagePicker m_imagePicker;
    ImageCacheEvictor m_imageEvictor;
};

// Teaches the registry how to make each view model of this client.
void registerViewModels(ClientCore& core);
