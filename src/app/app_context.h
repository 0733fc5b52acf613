#pragma once

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QUrl>
#include <memory>

#include "services/session.h"
#include "viewmodels/connection_banner_vm.h"
#include "viewmodels/drafts_vm.h"
#include "viewmodels/login_vm.h"
#include "viewmodels/outbox_vm.h"

class QQmlEngine;
class QJSEngine;
class SecureStore;
class Preferences;
class ApiService;
class AuthService;
class SignalRService;
class SignalRConnectedVM;
class LocalDatabase;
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
};

// The root state container: owns the services for the life of the process.
class AppContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AppSession* session READ session CONSTANT)
    Q_PROPERTY(LoginVM* login READ login CONSTANT)
    Q_PROPERTY(ConnectionBannerVM* connectionBanner READ connectionBanner CONSTANT)
    Q_PROPERTY(OutboxVM* outbox READ outbox NOTIFY userStoresChanged)
    Q_PROPERTY(DraftsVM* drafts READ drafts NOTIFY userStoresChanged)
    Q_PROPERTY(QString versionName READ versionName CONSTANT)
    Q_PROPERTY(int versionCode READ versionCode CONSTANT)

public:
    AppContext(ClientConfig config, std::unique_ptr<SecureStore> secure,
               std::unique_ptr<Preferences> preferences, QObject* parent = nullptr);
    ~AppContext() override;

    static AppContext* create(QQmlEngine*, QJSEngine*);
    static AppContext* instance();

    AppSession* session() const { return m_session.get(); }
    ApiService* api() const { return m_api.get(); }
    AuthService* auth() const { return m_auth.get(); }
    LoginVM* login() const { return m_login.get(); }
    SignalRService* signalR() const { return m_signalR.get(); }
    SignalRConnectedVM* hubConnected() const { return m_hubConnected.get(); }
    ConnectionBannerVM* connectionBanner() const { return m_connectionBanner.get(); }
    LocalDatabase* localDatabase() const { return m_localDatabase.get(); }
    MessageRepository* messages() const { return m_messages.get(); }
    ConversationRepository* conversations() const { return m_conversations.get(); }
    // The signed-in user's outbox and drafts, made on first use; null while nobody is signed in.
    OutboxVM* outbox();
    DraftsVM* drafts();
    QString versionName() const { return m_config.versionName; }
    int versionCode() const { return m_config.versionCode; }
    const ClientConfig& config() const { return m_config; }
    SecureStore& secureStore() const { return *m_secure; }
    Preferences& preferences() const { return *m_preferences; }

    // The single-sign-on token found at start; taken once by the splash screen.
    Q_INVOKABLE QVariant takePendingSsoToken();
    Q_INVOKABLE QVariant takePendingConversationId();

    // Answers whether a usable session exists after the automatic sign-in attempt.
    Q_INVOKABLE QCoro::QmlTask tryAutoLogin(const QVariant& ssoToken);
    // Disconnects from the server's real-time channel before the shell leaves the session.
    Q_INVOKABLE QCoro::QmlTask disconnectHub();
    // The login screen's sign-in; answers true on success.
    Q_INVOKABLE QCoro::QmlTask signIn();
    // The user-name field's formatters: no white space, lower case.
    Q_INVOKABLE QString formatUsername(const QString& text) const;

Q_SIGNALS:
    // The server refused to renew the session; the session has already been cleared.
    void sessionExpired();
    void openConversationRequested();
    void bringToFrontRequested();
    // The signed-in user changed, and with it the outbox and drafts.
    void userStoresChanged();

private:
    QCoro::Task<bool> autoLogin(QVariant ssoToken);

    ClientConfig m_config;
    std::unique_ptr<SecureStore> m_secure;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<AppSession> m_session;
    std::unique_ptr<ApiService> m_api;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<SignalRService> m_signalR;
    std::unique_ptr<SignalRConnectedVM> m_hubConnected;
    std::unique_ptr<ConnectionBannerVM> m_connectionBanner;
    std::unique_ptr<LoginVM> m_login;
    std::unique_ptr<LocalDatabase> m_localDatabase;
    std::unique_ptr<MessageRepository> m_messages;
    std::unique_ptr<ConversationRepository> m_conversations;
    std::unique_ptr<OutboxVM> m_outbox;
    std::unique_ptr<DraftsVM> m_drafts;
    QString m_storesUser;
};
