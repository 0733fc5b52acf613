#include "viewmodels/desktop_home_vm.h"

#include "platform/desktop_launch.h"
#include "platform/desktop_shell.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "viewmodels/client_core.h"
#include "viewmodels/conversation_list_vm.h"
#include "viewmodels/message_notification.h"
#include "viewmodels/notification_settings_vm.h"
#include "viewmodels/outbox_vm.h"
#include "viewmodels/quiet_hours_vm.h"
#include "viewmodels/selected_conversation_vm.h"

DesktopHomeVM::DesktopHomeVM(ClientCore& core, DesktopShell& shell, QObject* parent)
    : QObject(parent), m_core(core), m_shell(shell) {
    m_outbox = core.outbox();
    m_selected = core.viewModels().acquire<SelectedConversationVM>();
    if (ConversationListVM* list = core.conversationList()) {
        m_subscriptions << connect(list, &ConversationListVM::stateChanged, this,
                                   &DesktopHomeVM::refreshUnreadTotal);
    }
    m_subscriptions << connect(&core.hub(), &SignalRService::messageReceived, this,
                               &DesktopHomeVM::onMessage)
                    << connect(DesktopLaunch::instance(), &DesktopLaunch::openConversationRequested,
                               this, [this] { openRequestedConversation(); });
}

DesktopHomeVM::~DesktopHomeVM() {
    for (const auto& c : std::as_const(m_subscriptions)) disconnect(c);
    if (m_selected) m_core.viewModels().release<SelectedConversationVM>();
    m_shell.showUnreadCount(0);
}

void DesktopHomeVM::start() {
    if (m_started) return;
    m_started = true;
    refreshUnreadTotal();
    openRequestedConversation();
}

void DesktopHomeVM::setTab(int tab) {
    if (tab < Messages || tab > System || tab == m_tab) return;
    m_tab = tab;
    if (tab == Storage) m_storageVisited = true;
    Q_EMIT tabChanged();
}

void DesktopHomeVM::setInfoPanelOpen(bool open) {
    if (open == m_infoPanelOpen) return;
    m_infoPanelOpen = open;
    Q_EMIT infoPanelOpenChanged();
}

void DesktopHomeVM::refreshUnreadTotal() {
    const ConversationListVM* list = m_core.conversationList();
    const int total = list ? list->unreadTotal() : 0;
    if (total == m_unreadTotal) return;
    m_unreadTotal = total;
    Q_EMIT unreadTotalChanged();
    if (m_started) m_shell.showUnreadCount(total);
}

void DesktopHomeVM::openConversation(const QString& conversationId) {
    if (m_selected) m_selected->set(conversationId);
    setTab(Messages);
    if (m_lastOpenedId != conversationId) {
        m_lastOpenedId = conversationId;
        Q_EMIT lastOpenedIdChanged();
    }
}

void DesktopHomeVM::onMessage(const MessageDto& message) {
    const ConversationListVM* list = m_core.conversationList();
    const NotificationSettingsVM* settings = m_core.notificationSettings();
    const auto notification =
        messageNotification(message, m_core.session().userId(), !settings || settings->enabled(),
                            list ? list->find(message.conversationId) : std::nullopt);
    if (!notification || m_shell.isFocused()) return;
    // Quiet hours hold back the announcement only: the count above has already counted it.
    if (const QuietHoursVM* quiet = m_core.quietHours(); quiet && quiet->quiet()) return;
    m_shell.flashTaskbar();
    m_shell.showNotification(notification->title, notification->body, message.conversationId);
}

QCoro::Task<void> DesktopHomeVM::openRequestedConversation() {
    QPointer<DesktopHomeVM> self(this);
    const std::optional<QString> id = DesktopLaunch::takePendingConversationId();
    if (!id) co_return;
    m_shell.bringToFront();
    ConversationListVM* list = m_core.conversationList();
    if (!list) co_return;
    if (!list->find(*id)) {
        co_await list->loadConversations(true);
        if (!self) co_return;
        list = m_core.conversationList();
    }
    if (!list || !list->find(*id)) {
        Q_EMIT errorToast(QStringLiteral("Không tìm thấy hội thoại"));
        co_return;
    }
    list->markRead(*id);
    openConversation(*id);
}
