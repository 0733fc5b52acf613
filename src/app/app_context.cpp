#include "app/app_context.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QStandardPaths>

#include "app/network_image_cache.h"
#include "platform/desktop_launch.h"
#include "platform/desktop_window.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "qml_records.h"
#include "repositories/conversation_repository.h"
#include "repositories/message_repository.h"
#include "services/api_exception.h"
#include "services/api_service.h"
#include "services/app_lock.h"
#include "services/auth_service.h"
#include "services/local_database.h"
#include "services/signalr_service.h"
#include "utils/log_categories.h"
#include "utils/search_text.h"
#include "utils/text_formatters.h"
#include "viewmodels/connection_banner_vm.h"
#include "viewmodels/desktop_home_vm.h"
#include "viewmodels/signalr_connected_vm.h"

namespace {
AppContext* g_instance = nullptr;

QVariant toVariant(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}
}  // namespace

namespace {

QCoro::Task<bool> hasCacheReadingAhead(QPointer<LocalDatabase> db,
                                       QPointer<ConversationRepository> list) {
    if (!db) co_return false;
    // The read is queued right behind the check, in the same turn: the start's thread need not
    // come back between them. Without a cache it reads nothing.
    QCoro::Task<bool> check = db->hasCache();
    if (list) list->prefetchCached();
    co_return co_await std::move(check);
}

}  // namespace

AppContext::AppContext(ClientConfig config, std::unique_ptr<SecureStore> secure,
                       std::unique_ptr<Preferences> preferences, QObject* parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_secure(std::move(secure)),
      m_preferences(std::move(preferences)) {
    g_instance = this;
    registerModelEnums();
    const QString dataFolder =
        m_config.dataFolder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            : m_config.dataFolder;
    m_core = std::make_unique<ClientCore>(
        ClientCoreConfig{m_config.baseUrl, m_config.allowPlainHttpToLoopback, dataFolder,
                         m_config.extraAuthorities, m_config.tempFolder},
        *m_secure, *m_preferences);
    AppSession::setCurrent(session());
    // The home layout's duties go through the window, which the UI layer owns.
    m_core->viewModels().setFactory<DesktopHomeVM>([this](const QString&) -> DesktopHomeVM* {
        DesktopWindow* window = DesktopWindow::instance();
        return window ? new DesktopHomeVM(*m_core, *window) : nullptr;
    });
    const QString imageFolder =
        m_config.dataFolder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                  QStringLiteral("/images")
            : m_config.dataFolder + QStringLiteral("/image-cache");
    m_imageCache = std::make_shared<NetworkImageCache>(m_config.baseUrl, imageFolder,
                                                       m_config.allowPlainHttpToLoopback);
    m_imageCache->setExtraAuthorities(m_config.extraAuthorities);
    m_imageCache->setProxyAuth(&m_core->proxyAuth());
    m_core->setImageCacheEvictor(
        [cache = std::weak_ptr<NetworkImageCache>(m_imageCache)](const QString& url) {
            if (auto c = cache.lock()) c->evict(url);
        });
    connect(m_core.get(), &ClientCore::userStoresChanged, this, &AppContext::userStoresChanged);
    LoginVM::Hooks hooks;
    hooks.connectHub = [hub = signalR()] { return hub->connectHub(); };
    hooks.afterFirstScreen = [](std::function<void()> work) {
        if (DesktopWindow* window = DesktopWindow::instance()) {
            window->afterFirstFrame(std::move(work));
        } else {
            work();
        }
    };
    // With a cache, the list is read ahead while the home screen is built.
    hooks.hasCache = [db = QPointer(localDatabase()), list = QPointer(conversations())](QString) {
        return hasCacheReadingAhead(db, list);
    };
    m_login = std::make_unique<LoginVM>(*auth(), *session(), hooks);
    m_updateService = std::make_unique<UpdateService>(m_config.updateBaseUrl, m_config.versionCode,
                                                      UpdateFiles::folderIn(m_core->tempFolder()),
                                                      m_config.allowPlainHttpToLoopback);
    m_updateService->setExtraAuthorities(m_config.extraAuthorities);
    m_updateService->setProxyAuth(&m_core->proxyAuth());
    DesktopUpdater::Setup updaterSetup =
        m_config.updater ? *m_config.updater : DesktopUpdater::currentProcess({});
    updaterSetup.tempFolder = UpdateFiles::folderIn(m_core->tempFolder());
    // Without an update server nothing is offered, whatever the installation.
    if (m_config.updateBaseUrl.isEmpty()) updaterSetup.installFolder.clear();
    m_desktopUpdater = std::make_unique<DesktopUpdater>(std::move(updaterSetup));
    m_update = std::make_unique<UpdateVM>(*m_updateService, *m_desktopUpdater,
                                          [core = m_core.get()]() -> QCoro::Task<void> {
                                              if (DraftsVM* drafts = core->drafts())
                                                  drafts->flush();
                                              co_await core->messages().flush();
                                          });
    connect(api(), &ApiService::sessionExpired, this, &AppContext::sessionExpired);
    m_credentialStore = std::make_unique<CredentialStoreVM>(*m_secure, *session(), *m_preferences,
                                                            *localDatabase());
    m_proxyLogin = std::make_unique<ProxyLoginVM>(m_core->proxyAuth());
    m_credentialStoreWatcher = std::make_unique<CredentialStoreWatcher>();
    connect(m_credentialStoreWatcher.get(), &CredentialStoreWatcher::storeAppeared,
            m_credentialStore.get(), &CredentialStoreVM::noteStoreAppeared);
    connect(DesktopLaunch::instance(), &DesktopLaunch::openConversationRequested, this,
            &AppContext::openConversationRequested);
    connect(DesktopLaunch::instance(), &DesktopLaunch::bringToFrontRequested, this,
            &AppContext::bringToFrontRequested);
    m_startup = std::make_unique<StartupSettings>(*m_preferences, Autostart());
    m_spellChecker = std::make_unique<SpellChecker>(SpellChecker::systemFolders(), dataFolder);
    // Each user has words of their own.
    auto followUser = [this] { m_spellChecker->userDictionary().setUser(session()->userId()); };
    connect(session(), &AppSession::changed, this, followUser);
    followUser();
}

AppContext::~AppContext() {
    m_update.reset();
    m_login.reset();
    m_connectionBanner.reset();
    m_credentialStoreWatcher.reset();
    m_credentialStore.reset();
    m_proxyLogin.reset();
    if (AppSession::current() == session()) AppSession::setCurrent(nullptr);
    m_core.reset();
    if (g_instance == this) g_instance = nullptr;
}

ConnectionBannerVM* AppContext::connectionBanner() {
    if (!m_connectionBanner)
        m_connectionBanner = std::make_unique<ConnectionBannerVM>(*hubConnected(), nullptr,
                                                                  m_config.bannerConnectingAfterMs,
                                                                  m_config.bannerOfflineAfterMs);
    return m_connectionBanner.get();
}

PendingShareVM* AppContext::pendingShare() {
    if (!m_pendingShare) m_pendingShare = std::make_unique<PendingShareVM>();
    return m_pendingShare.get();
}

QQmlImageProviderBase* AppContext::makeImageProvider() const {
    return new NetworkImageProvider(m_imageCache);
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

QCoro::QmlTask AppContext::isAppLockEnabled() {
    return m_core->appLock().isEnabled();
}

QCoro::QmlTask AppContext::signOut() {
    return endSession();
}

QCoro::Task<void> AppContext::endSession() {
    QPointer self(this);
    co_await signalR()->disconnectHub();
    if (!self) co_return;
    co_await auth()->logout();
}

QCoro::QmlTask AppContext::disconnectHub() {
    return signalR()->disconnectHub();
}

QString AppContext::formatSourceCode(const QString& text) const {
    return text_formatters::upperCase(text_formatters::noWhitespace(text));
}

QCoro::QmlTask AppContext::loadSourceTypes() {
    return sourceTypes();
}

QCoro::Task<QVariantMap> AppContext::sourceTypes() {
    QVariantMap out;
    try {
        const QList<SourceTypeDto> types = co_await api()->getSourceTypes();
        QVariantList list;
        for (const SourceTypeDto& t : types)
            list.append(
                QVariantMap{{QStringLiteral("code"), t.code}, {QStringLiteral("name"), t.name}});
        out.insert(QStringLiteral("ok"), true);
        out.insert(QStringLiteral("types"), list);
    } catch (const ApiException& e) {
        out.insert(QStringLiteral("ok"), false);
        out.insert(QStringLiteral("error"), e.message());
    } catch (const std::exception&) {
        out.insert(QStringLiteral("ok"), false);
        out.insert(QStringLiteral("error"),
                   QString::fromUtf8("Không tải được danh sách loại nhóm"));
    }
    co_return out;
}

QCoro::QmlTask AppContext::loadDirectory() {
    return directory();
}

QCoro::Task<QVariantMap> AppContext::directory() {
    QVariantMap out;
    QVariantList entries;
    try {
        const QList<DepartmentGroup> departments = co_await api()->getContacts();
        QSet<QString> taken{session()->userId()};
        for (const DepartmentGroup& d : departments) {
            for (const DivisionGroup& v : d.divisions) {
                for (const ContactDto& c : v.users) {
                    if (taken.contains(c.userId)) continue;
                    taken.insert(c.userId);
                    entries.append(QVariantMap{{QStringLiteral("department"), d.department},
                                               {QStringLiteral("division"), v.division},
                                               {QStringLiteral("email"), c.email},
                                               {QStringLiteral("userId"), c.userId},
                                               {QStringLiteral("displayName"), c.displayName},
                                               {QStringLiteral("avatarUrl"), c.avatarUrl}});
                }
            }
        }
        out.insert(QStringLiteral("ok"), true);
    } catch (const std::exception& e) {
        qCWarning(lcMemberPicker) << "Load contacts error" << e.what();
        out.insert(QStringLiteral("ok"), false);
    }
    out.insert(QStringLiteral("entries"), entries);
    co_return out;
}

bool AppContext::contactMatches(const QString& query, const QString& department,
                                const QString& division, const QString& email,
                                const QString& displayName) const {
    return search_text::contactMatches(query, department, division, email, displayName);
}
