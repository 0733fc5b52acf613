#include "app/app_context.h"

#include <QJSEngine>
#include <QQmlEngine>

#include "platform/desktop_launch.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "services/api_service.h"
#include "services/auth_service.h"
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
    LoginVM::Hooks hooks;
    hooks.connectHub = [hub = m_signalR.get()] { return hub->connectHub(); };
    // The local cache answers hasCache when it arrives; until then there is none.
    m_login = std::make_unique<LoginVM>(*m_auth, *m_session, hooks);
    connect(m_api.get(), &ApiService::sessionExpired, this, &AppContext::sessionExpired);
    connect(DesktopLaunch::instance(), &DesktopLaunch::openConversationRequested, this,
            &AppContext::openConversationRequested);
    connect(DesktopLaunch::instance(), &DesktopLaunch::bringToFrontRequested, this,
            &AppContext::bringToFrontRequested);
}

AppContext::~AppContext() {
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
        co_return co_await m_login->tryAutoLogin(token);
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

QString AppContext::formatUpperCase(const QString& text) const {
    return text_formatters::upperCase(text);
}

QCoro::QmlTask AppContext::disconnectHub() {
    return m_signalR->disconnectHub();
}
