#include "app/app_context.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QStandardPaths>

#include "platform/desktop_launch.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "repositories/conversation_repository.h"
#include "repositories/message_repository.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/local_database.h"
#include "services/signalr_service.h"
#include "utils/log_categories.h"
#include "utils/text_formatters.h"
#include "viewmodels/connection_banner_vm.h"
#include "viewmodels/signalr_connected_vm.h"

namespace {
AppContext* g_instance = nullptr;

QVariant toVariant(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}
}  // namespace

AppContext::AppContext(ClientConfig config, std::unique_ptr<SecureStore> secure,
                       std::unique_ptr<Preferences> preferences, QObject* parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_secure(std::move(secure)),
      m_preferences(std::move(preferences)),
      m_session(std::make_unique<AppSession>(*m_secure, *m_preferences)) {
    g_instance = this;
    AppSession::setCurrent(m_session.get());
    m_api = std::make_unique<ApiService>(
        ApiService::Options{m_config.baseUrl, HttpTimeouts{}, m_config.allowPlainHttpToLoopback},
        *m_session);
    m_auth = std::make_unique<AuthService>(*m_api, *m_session);
    m_signalR = std::make_unique<SignalRService>(
        m_config.baseUrl,
        SignalRService::sessionTokenSupplier(m_session.get(),
                                             [api = m_api.get()] { return api->refreshToken(); }));
    m_signalR->setAllowPlainToLoopback(m_config.allowPlainHttpToLoopback);
    m_hubConnected = std::make_unique<SignalRConnectedVM>(*m_signalR);
    m_connectionBanner = std::make_unique<ConnectionBannerVM>(*m_hubConnected);
    const QString dataFolder =
        m_config.dataFolder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            : m_config.dataFolder;
    m_localDatabase = std::make_unique<LocalDatabase>(*m_session, *m_secure, dataFolder);
    m_session->setCacheDeleter(
        [db = m_localDatabase.get()](QString userId) { return db->deleteForUser(userId); });
    m_messages =
        std::make_unique<MessageRepository>(*m_api, *m_localDatabase, *m_session, m_signalR.get());
    m_conversations =
        std::make_unique<ConversationRepository>(*m_api, *m_localDatabase, *m_session);
    connect(m_session.get(), &AppSession::changed, this, [this] {
        if (m_session->userId() != m_storesUser && (m_outbox || m_drafts)) {
            m_drafts.reset();  // writes its pending changes
            m_outbox.reset();
            Q_EMIT userStoresChanged();
        }
    });
    LoginVM::Hooks hooks;
    hooks.connectHub = [hub = m_signalR.get()] { return hub->connectHub(); };
    hooks.hasCache = [db = m_localDatabase.get()](QString) { return db->hasCache(); };
    m_login = std::make_unique<LoginVM>(*m_auth, *m_session, hooks);
    connect(m_api.get(), &ApiService::sessionExpired, this, &AppContext::sessionExpired);
    connect(DesktopLaunch::instance(), &DesktopLaunch::openConversationRequested, this,
            &AppContext::openConversationRequested);
    connect(DesktopLaunch::instance(), &DesktopLaunch::bringToFrontRequested, this,
            &AppContext::bringToFrontRequested);
}

AppContext::~AppContext() {
    m_drafts.reset();
    m_outbox.reset();
    m_messages.reset();  // starts writing what is queued
    m_conversations.reset();
    m_login.reset();
    m_connectionBanner.reset();
    m_hubConnected.reset();
    m_signalR.reset();
    m_api->dispose();
    if (AppSession::current() == m_session.get()) AppSession::setCurrent(nullptr);
    if (g_instance == this) g_instance = nullptr;
}

AppContext* AppContext::instance() {
    return g_instance;
}

AppContext* AppContext::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

QVariant AppContext::takePendingSsoToken() {
    return toVariant(DesktopLaunch::takePendingSsoToken());
}

QVariant AppContext::takePendingConversationId() {
    return toVariant(DesktopLaunch::takePendingConversationId());
}

QCoro::QmlTask AppContext::tryAutoLogin(const QVariant& ssoToken) {
    return autoLogin(ssoToken);
}

QCoro::Task<bool> AppContext::autoLogin(QVariant ssoToken) {
    std::optional<QString> token;
    if (ssoToken.isValid() && !ssoToken.isNull()) token = ssoToken.toString();
    try {
        auto result = co_await m_login->tryAutoLogin(token);
        co_return result;
    } catch (const std::exception& e) {
        qCWarning(lcAuth) << "Auto login error" << e.what();
        co_return false;
    }
}

QCoro::QmlTask AppContext::signIn() {
    return m_login->login();
}

QString AppContext::formatUsername(const QString& text) const {
    return text_formatters::lowerCase(text_formatters::noWhitespace(text));
}

QCoro::QmlTask AppContext::disconnectHub() {
    return m_signalR->disconnectHub();
}

OutboxVM* AppContext::outbox() {
    if (m_session->userId().isEmpty()) return nullptr;
    if (!m_outbox) {
        m_storesUser = m_session->userId();
        m_outbox = std::make_unique<OutboxVM>(*m_session, *m_preferences, *m_signalR);
    }
    return m_outbox.get();
}

DraftsVM* AppContext::drafts() {
    if (m_session->userId().isEmpty()) return nullptr;
    if (!m_drafts) {
        m_storesUser = m_session->userId();
        m_drafts = std::make_unique<DraftsVM>(m_storesUser, *m_preferences);
        m_drafts->load();
    }
    return m_drafts.get();
}
