#include "platform/desktop_launch.h"

#include "platform/single_instance.h"
#include "utils/log_categories.h"

namespace {
const QString kTokenPrefix = QStringLiteral("--sso-token=");
const QString kTokenFlag = QStringLiteral("--sso-token");
const QString kConversationPrefix = QStringLiteral("--open-conversation=");
}  // namespace

DesktopLaunch::DesktopLaunch(QObject* parent) : QObject(parent) {}

DesktopLaunch* DesktopLaunch::instance() {
    static auto* launch = new DesktopLaunch();
    return launch;
}

QString DesktopLaunch::instanceName() {
    return QStringLiteral("Korvi_Chat_") + qEnvironmentVariable("USERNAME");
}

std::optional<QString> DesktopLaunch::_readSsoToken(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg.startsWith(kTokenPrefix)) return arg.mid(kTokenPrefix.size());
        if (arg == kTokenFlag && i + 1 < arguments.size()) return arguments[i + 1];
    }
    return std::nullopt;
}

std::optional<QString> DesktopLaunch::_readConversationId(const QStringList& arguments) {
    for (const QString& arg : arguments) {
        if (arg.toLower().startsWith(kConversationPrefix))
            return arg.mid(kConversationPrefix.size());
    }
    return std::nullopt;
}

bool DesktopLaunch::_readStartHidden(const QStringList& arguments) {
    for (const QString& arg : arguments) {
        const QString a = arg.trimmed().toLower();
        if (a == QLatin1String("--hidden") || a == QLatin1String("--hidden=true") ||
            a == QLatin1String("--hidden=1"))
            return true;
    }
    return false;
}

bool DesktopLaunch::startHidden() {
    return instance()->m_startHidden;
}

DesktopLaunch::Outcome DesktopLaunch::init(const QStringList& arguments) {
    auto* self = instance();
    if (!self->m_singleInstance) {
        self->m_singleInstance = new SingleInstance(instanceName(), self);
        QObject::connect(self->m_singleInstance, &SingleInstance::argumentsReceived, self,
                         &DesktopLaunch::onForwarded);
    }
    if (self->m_singleInstance->start(arguments) == SingleInstance::Role::Forwarded) {
        return Outcome::Forwarded;
    }
    self->m_pendingSsoToken = _readSsoToken(arguments);
    if (!self->m_pendingSsoToken && qEnvironmentVariableIsSet("CHAT_SSO_TOKEN")) {
        self->m_pendingSsoToken = qEnvironmentVariable("CHAT_SSO_TOKEN");
    }
    self->m_pendingConversationId = _readConversationId(arguments);
    self->m_startHidden = _readStartHidden(arguments);
    return Outcome::Owner;
}

void DesktopLaunch::onForwarded(const QStringList& arguments) {
    // Only the conversation travels; a forwarded token is never used.
    const std::optional<QString> id = _readConversationId(arguments);
    if (id) requestOpenConversation(*id);
    // The session's autostart while the client already runs leaves the window where it is.
    if (id || !_readStartHidden(arguments)) Q_EMIT bringToFrontRequested();
}

std::optional<QString> DesktopLaunch::takePendingSsoToken() {
    return std::exchange(instance()->m_pendingSsoToken, std::nullopt);
}

bool DesktopLaunch::hasPendingSsoToken() {
    return instance()->m_pendingSsoToken.has_value();
}

std::optional<QString> DesktopLaunch::takePendingConversationId() {
    return std::exchange(instance()->m_pendingConversationId, std::nullopt);
}

void DesktopLaunch::requestOpenConversation(const QString& conversationId) {
    instance()->m_pendingConversationId = conversationId;
    Q_EMIT instance()->openConversationRequested();
}

void DesktopLaunch::resetForTests() {
    auto* self = instance();
    self->m_pendingSsoToken.reset();
    self->m_pendingConversationId.reset();
    self->m_startHidden = false;
    delete self->m_singleInstance;
    self->m_singleInstance = nullptr;
}
