/*
 * Loads the server's chat settings when the hub is or becomes connected, and announces them when
 * they differ from the ones held.
 */
#include "viewmodels/chat_settings_vm.h"

#include <QPointer>

#include "services/api_service.h"
#include "services/signalr_service.h"
#include "utils/log_categories.h"
#include "viewmodels/failure_text.h"

ChatSettingsVM::ChatSettingsVM(ApiService& api, SignalRService& hub, QObject* parent)
    : QObject(parent), m_api(api) {
    m_subscription = connect(&hub, &SignalRService::connectionChanged, this, [this](bool up) {
        if (up) load();
    });
    // A hub that is already up may send no further connectionChanged, so the first load starts
    // here.
    if (hub.isConnected()) load();
}

ChatSettingsVM::~ChatSettingsVM() {
    disconnect(m_subscription);
}

bool ChatSettingsVM::canDelete(const QVariant& message) const {
    // A value that holds no message can't be deleted.
    if (!message.canConvert<MessageDto>()) return false;
    return m_settings.canDelete(message.value<MessageDto>());
}

QCoro::Task<void> ChatSettingsVM::load() {
    // The object may be destroyed while the request runs, so members are touched after the wait
    // only if this pointer is still set.
    QPointer<ChatSettingsVM> self(this);
    ChatSettingsDto settings;
    try {
        settings = co_await m_api.getChatSettings();
    } catch (const std::exception& e) {
        if (!self) co_return;
        qCWarning(lcChatSettings) << "Load chat settings error" << failureTextOf(e);
        co_return;
    }
    // An equal answer, common after a reconnection, emits nothing.
    if (!self || settings == m_settings) co_return;
    m_settings = settings;
    Q_EMIT stateChanged();
}
