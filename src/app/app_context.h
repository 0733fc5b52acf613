#pragma once

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QUrl>
#include <memory>

#include "app/spell_checker.h"
#include "platform/credential_store_watcher.h"
#include "platform/desktop_updater.h"
#include "platform/startup_settings.h"
#include "services/session.h"
#include "viewmodels/chat_settings_vm.h"
#include "viewmodels/client_core.h"
#include "viewmodels/connection_banner_vm.h"
#include "viewmodels/conversation_list_vm.h"
#include "viewmodels/credential_store_vm.h"
#include "viewmodels/current_user_vm.h"
#include "viewmodels/drafts_vm.h"
#include "viewmodels/login_vm.h"
#include "viewmodels/notification_settings_vm.h"
#include "viewmodels/online_users_vm.h"
#include "viewmodels/outbox_vm.h"
#include "viewmodels/pending_share_vm.h"
#include "viewmodels/proxy_login_vm.h"
#include "viewmodels/quiet_hours_vm.h"
#include "viewmodels/update_vm.h"

class QQmlEngine;
class QJSEngine;
class SecureStore;
class Preferences;
class ApiService;
class AuthService;
class SignalRService;
class SignalRConnectedVM;
class LocalDatabase;
class NetworkImageCache;
class QQmlImageProviderBase;
class MessageRepository;
class ConversationRepository;

struct ClientConfig {
    QUrl baseUrl;
    QString versionName;
    int versionCode = 0;
    // Development builds and tests may speak plain HTTP to loopback; nothing else may.
    bool allowPlainHttpToLoopback = false;
    // Where the encrypted caches live; empty means the application's data folder.
    QString dataFolder{};
    // Certificate authorities trusted beside the system's (development builds only, TlsTrust).
    QList<QSslCertificate> extraAuthorities{};
    // After how long a lost hub connection shows as connecting, then as offline (tests shorten
    // them).
    int bannerConnectingAfterMs = ConnectionBannerVM::kConnectingAfterMs;
    int bannerOfflineAfterMs = ConnectionBannerVM::kOfflineAfterMs;
    // The update server; no update checks run without one.
    QUrl updateBaseUrl{};
    // The installation the updater replaces; the running program's own when absent.
    std::optional<DesktopUpdater::Setup> updater{};
    // The application's temporary folder; the system's when empty.
    QString tempFolder{};
};

// The root state container: owns the services for the life of the process.
class AppContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AppSession* session READ session CONSTANT)
    Q_PROPERTY(LoginVM* login READ login CONSTANT)
    Q_PROPERTY(ConnectionBannerVM* connectionBanner READ connectionBanner CONSTANT)
    Q_PROPERTY(CredentialStoreVM* credentialStore READ credentialStore CONSTANT)
    Q_PROPERTY(ProxyLoginVM* proxyLogin READ proxyLogin CONSTANT)
    Q_PROPERTY(PendingShareVM* pendingShare READ pendingShare CONSTANT)
    Q_PROPERTY(OutboxVM* outbox READ outbox NOTIFY userStoresChanged)
    Q_PROPERTY(DraftsVM* drafts READ drafts NOTIFY userStoresChanged)
    Q_PROPERTY(ConversationListVM* conversationList READ conversationList NOTIFY userStoresChanged)
    Q_PROPERTY(OnlineUsersVM* onlineUsers READ onlineUsers NOTIFY userStoresChanged)
    Q_PROPERTY(ChatSettingsVM* chatSettings READ chatSettings NOTIFY userStoresChanged)
    Q_PROPERTY(CurrentUserVM* currentUser READ currentUser NOTIFY userStoresChanged)
    Q_PROPERTY(NotificationSettingsVM* notificationSettings READ notificationSettings NOTIFY
                   userStoresChanged)
    Q_PROPERTY(QuietHoursVM* quietHours READ quietHours NOTIFY userStoresChanged)
    Q_PROPERTY(StartupSettings* startup READ startup CONSTANT)
    Q_PROPERTY(ViewModelRegistry* viewModels READ viewModels CONSTANT)
    Q_PROPERTY(UpdateVM* update READ update CONSTANT)
    Q_PROPERTY(QString versionName READ versionName CONSTANT)
    Q_PROPERTY(int versionCode READ versionCode CONSTANT)

public:
    AppContext(ClientConfig config, std::unique_ptr<SecureStore> secure,
               std::unique_ptr<Preferences> preferences, QObject* parent = nullptr);
    ~AppContext() override;

    static AppContext* create(QQmlEngine*, QJSEngine*);
    static AppContext* instance();

    ClientCore& core() const { return *m_core; }
    AppSession* session() const { return &m_core->session(); }
    ApiService* api() const { return &m_core->api(); }
    AuthService* auth() const { return &m_core->auth(); }
    LoginVM* login() const { return m_login.get(); }
    SignalRService* signalR() const { return &m_core->hub(); }
    SignalRConnectedVM* hubConnected() const { return &m_core->hubConnected(); }
    // Made on first use, so that its timers count from the first screen that shows it.
    ConnectionBannerVM* connectionBanner();
    CredentialStoreVM* credentialStore() const { return m_credentialStore.get(); }
    // The question of a proxy that wants credentials.
    ProxyLoginVM* proxyLogin() const { return m_proxyLogin.get(); }
    // Process-wide; made by the navigation shell at start.
    PendingShareVM* pendingShare();
    LocalDatabase* localDatabase() const { return &m_core->database(); }
    MessageRepository* messages() const { return &m_core->messages(); }
    ConversationRepository* conversations() const { return &m_core->conversations(); }
    ViewModelRegistry* viewModels() const { return &m_core->viewModels(); }
    // The signed-in user's outbox and drafts, made on first use; null while nobody is signed in.
    OutboxVM* outbox() { return m_core->outbox(); }
    DraftsVM* drafts() { return m_core->drafts(); }
    ConversationListVM* conversationList() { return m_core->conversationList(); }
    OnlineUsersVM* onlineUsers() { return m_core->onlineUsers(); }
    ChatSettingsVM* chatSettings() { return m_core->chatSettings(); }
    CurrentUserVM* currentUser() { return m_core->currentUser(); }
    NotificationSettingsVM* notificationSettings() { return m_core->notificationSettings(); }
    QuietHoursVM* quietHours() { return m_core->quietHours(); }
    StartupSettings* startup() const { return m_startup.get(); }
    SpellChecker* spellChecker() const { return m_spellChecker.get(); }
    QString versionName() const { return m_config.versionName; }
    int versionCode() const { return m_config.versionCode; }
    const ClientConfig& config() const { return m_config; }
    // The network picture cache, and a provider of it for an engine (image://net/).
    NetworkImageCache* imageCache() const { return m_imageCache.get(); }
    QQmlImageProviderBase* makeImageProvider() const;
    UpdateVM* update() const { return m_update.get(); }
    UpdateService* updateService() const { return m_updateService.get(); }
    SecureStore& secureStore() const { return *m_secure; }
    Preferences& preferences() const { return *m_preferences; }

    // The single-sign-on token found at start; taken once by the splash screen.
    Q_INVOKABLE QVariant takePendingSsoToken();
    Q_INVOKABLE QVariant takePendingConversationId();

    // Answers whether a usable session exists after the automatic sign-in attempt.
    Q_INVOKABLE QCoro::QmlTask tryAutoLogin(const QVariant& ssoToken);
    // Disconnects from the server's real-time channel before the shell leaves the session.
    Q_INVOKABLE QCoro::QmlTask disconnectHub();
    // Whether a PIN guards the signed-in user's session.
    Q_INVOKABLE QCoro::QmlTask isAppLockEnabled();
    // Ends the session: the hub is disconnected, the tokens revoked, the PIN and the user's cache
    // removed.
    Q_INVOKABLE QCoro::QmlTask signOut();
    // The login screen's sign-in; answers true on success.
    Q_INVOKABLE QCoro::QmlTask signIn();
    // The user-name field's formatters: no white space, lower case.
    Q_INVOKABLE QString formatUsername(const QString& text) const;
    // Accent-insensitive directory search (display name, e-mail, department, division).
    Q_INVOKABLE bool contactMatches(const QString& query, const QString& department,
                                    const QString& division, const QString& email,
                                    const QString& displayName) const;
    // The join dialog's code field: no white space, upper case.
    Q_INVOKABLE QString formatSourceCode(const QString& text) const;
    // {"ok", "error", "types": [{code, name}]}; never fails.
    Q_INVOKABLE QCoro::QmlTask loadSourceTypes();
    // The company directory flattened for pickers, without the signed-in user and repeats:
    // {"ok", "entries": [{department, division, email, userId, displayName, avatarUrl}]}.
    Q_INVOKABLE QCoro::QmlTask loadDirectory();

Q_SIGNALS:
    // The server refused to renew the session; the session has already been cleared.
    void sessionExpired();
    void openConversationRequested();
    void bringToFrontRequested();
    // The signed-in user changed, and with it the outbox and drafts.
    void userStoresChanged();

private:
    QCoro::Task<bool> autoLogin(QVariant ssoToken);
    QCoro::Task<QVariantMap> sourceTypes();
    QCoro::Task<void> endSession();
    QCoro::Task<QVariantMap> directory();

    ClientConfig m_config;
    std::unique_ptr<SecureStore> m_secure;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<ClientCore> m_core;
    // Shared with the image providers, which may outlive the context inside an engine.
    std::shared_ptr<NetworkImageCache> m_imageCache;
    std::unique_ptr<ConnectionBannerVM> m_connectionBanner;
    std::unique_ptr<CredentialStoreVM> m_credentialStore;
    std::unique_ptr<ProxyLoginVM> m_proxyLogin;
    std::unique_ptr<CredentialStoreWatcher> m_credentialStoreWatcher;
    std::unique_ptr<PendingShareVM> m_pendingShare;
    std::unique_ptr<LoginVM> m_login;
    std::unique_ptr<UpdateService> m_updateService;
    std::unique_ptr<DesktopUpdater> m_desktopUpdater;
    std::unique_ptr<UpdateVM> m_update;
    std::unique_ptr<StartupSettings> m_startup;
    std::unique_ptr<SpellChecker> m_spellChecker;
};
