#include "viewmodels/client_core.h"

#include "repositories/conversation_repository.h"
#include "repositories/message_repository.h"
#include "services/api_service.h"
#include "services/app_lock.h"
#include "services/attachment_downloader.h"
#include "services/auth_service.h"
#include "services/local_database.h"
#include "services/proxy_auth.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "services/temp_files.h"
#include "viewmodels/chat_settings_vm.h"
#include "viewmodels/conversation_list_vm.h"
#include "viewmodels/current_user_vm.h"
#include "viewmodels/drafts_vm.h"
#include "viewmodels/notification_settings_vm.h"
#include "viewmodels/online_users_vm.h"
#include "viewmodels/outbox_vm.h"
#include "viewmodels/quiet_hours_vm.h"
#include "viewmodels/signalr_connected_vm.h"

ClientCore::ClientCore(ClientCoreConfig config, SecureStore& secure, Preferences& preferences,
                       QObject* parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_secure(secure),
      m_preferences(preferences),
      m_proxyAuth(std::make_unique<ProxyAuth>(secure)),
      m_session(std::make_unique<AppSession>(secure, preferences)) {
    m_api = std::make_unique<ApiService>(
        ApiService::Options{m_config.baseUrl, HttpTimeouts{}, m_config.allowPlainHttpToLoopback,
                            m_config.extraAuthorities},
        *m_session);
    m_api->setProxyAuth(m_proxyAuth.get());
    m_auth = std::make_unique<AuthService>(*m_api, *m_session);
    m_appLock = std::make_unique<AppLock>(m_secure, *m_session);
    m_auth->setAppLockClearer([lock = m_appLock.get()] { return lock->clear(); });
    m_hub = std::make_unique<SignalRService>(
        m_config.baseUrl,
        SignalRService::sessionTokenSupplier(m_session.get(),
                                             [api = m_api.get()] { return api->refreshToken(); }));
    m_hub->setAllowPlainToLoopback(m_config.allowPlainHttpToLoopback);
    m_hub->setExtraAuthorities(m_config.extraAuthorities);
    m_hub->setProxyAuth(m_proxyAuth.get());
    m_hubConnected = std::make_unique<SignalRConnectedVM>(*m_hub);
    m_database = std::make_unique<LocalDatabase>(*m_session, m_secure, m_config.dataFolder);
    m_session->setCacheDeleter(
        [db = m_database.get()](QString userId) { return db->deleteForUser(userId); });
    m_messages = std::make_unique<MessageRepository>(*m_api, *m_database, *m_session, m_hub.get());
    m_conversations = std::make_unique<ConversationRepository>(*m_api, *m_database, *m_session);
    m_downloader = std::make_unique<AttachmentDownloader>(m_config.baseUrl, tempFolder(),
                                                          m_config.allowPlainHttpToLoopback);
    m_downloader->setExtraAuthorities(m_config.extraAuthorities);
    m_downloader->setProxyAuth(m_proxyAuth.get());
    m_viewModels = std::make_unique<ViewModelRegistry>();
    m_viewModels->setGuard([this] { return !m_session->userId().isEmpty(); });
    registerViewModels(*this);
    connect(m_session.get(), &AppSession::changed, this, &ClientCore::onSessionChanged);
}

ClientCore::~ClientCore() {
    m_viewModels.reset();
    m_drafts.reset();  // writes its pending changes
    m_outbox.reset();
    m_messages.reset();  // starts writing what is queued
    m_conversations.reset();
    m_hubConnected.reset();
    m_hub.reset();
    m_api->dispose();
}

QString ClientCore::tempFolder() const {
    return m_config.tempFolder.isEmpty() ? appTempDirectory() : m_config.tempFolder;
}

void ClientCore::onSessionChanged() {
    if (m_session->userId() == m_storesUser) return;
    m_viewModels->clear();
    m_drafts.reset();
    m_outbox.reset();
    m_storesUser = m_session->userId();
    Q_EMIT userStoresChanged();
}

OutboxVM* ClientCore::outbox() {
    if (m_session->userId().isEmpty()) return nullptr;
    if (!m_outbox) {
        m_storesUser = m_session->userId();
        m_outbox = std::make_unique<OutboxVM>(*m_session, m_preferences, *m_hub);
    }
    return m_outbox.get();
}

DraftsVM* ClientCore::drafts() {
    if (m_session->userId().isEmpty()) return nullptr;
    if (!m_drafts) {
        m_storesUser = m_session->userId();
        m_drafts = std::make_unique<DraftsVM>(m_storesUser, m_preferences);
        m_drafts->load();
    }
    return m_drafts.get();
}

template <class T>
T* ClientCore::sessionShared() {
    return m_viewModels->shared<T>();
}

ConversationListVM* ClientCore::conversationList() {
    return sessionShared<ConversationListVM>();
}

OnlineUsersVM* ClientCore::onlineUsers() {
    return sessionShared<OnlineUsersVM>();
}

ChatSettingsVM* ClientCore::chatSettings() {
    return sessionShared<ChatSettingsVM>();
}

CurrentUserVM* ClientCore::currentUser() {
    return sessionShared<CurrentUserVM>();
}

NotificationSettingsVM* ClientCore::notificationSettings() {
    return sessionShared<NotificationSettingsVM>();
}

QuietHoursVM* ClientCore::quietHours() {
    return sessionShared<QuietHoursVM>();
}
