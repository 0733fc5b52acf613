#include "app/app_context.h"

#include <QJSEngine>
#include <QQmlEngine>

#include "platform/desktop_launch.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "utils/log_categories.h"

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
    connect(DesktopLaunch::instance(), &DesktopLaunch::openConversationRequested, this,
            &AppContext::openConversationRequested);
    connect(DesktopLaunch::instance(), &DesktopLaunch::bringToFrontRequested, this,
            &AppContext::bringToFrontRequested);
}

AppContext::~AppContext() {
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
    // The sign-in service (token sign-in and the server check of a restored session) replaces
    // this with its own automatic sign-in; until then a stored session is all there is.
    Q_UNUSED(ssoToken);
    co_return co_await m_session->restore();
}

QCoro::QmlTask AppContext::disconnectHub() {
    // The real-time connection service joins the container with its own issue; nothing to close.
    return []() -> QCoro::Task<> { co_return; }();
}
