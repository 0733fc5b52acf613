#include "viewmodels/online_users_vm.h"

#include <QPointer>
#include <algorithm>

#include "services/api_service.h"
#include "services/signalr_service.h"
#include "utils/log_categories.h"
#include "viewmodels/failure_text.h"

OnlineUsersVM::OnlineUsersVM(ApiService& api, SignalRService& hub, QObject* parent)
    : QObject(parent), m_api(api) {
    m_subscriptions << connect(&hub, &SignalRService::userOnline, this,
                               [this](const QString& userId) {
                                   QSet<QString> next = m_online;
                                   next.insert(userId);
                                   publish(std::move(next));
                               })
                    << connect(&hub, &SignalRService::userOffline, this,
                               [this](const QString& userId) {
                                   QSet<QString> next = m_online;
                                   next.remove(userId);
                                   publish(std::move(next));
                               })
                    << connect(&hub, &SignalRService::connectionChanged, this,
                               [this](bool connected) {
                                   if (connected) load();
                               });
    if (hub.isConnected()) load();
}

OnlineUsersVM::~OnlineUsersVM() {
    for (const auto& c : std::as_const(m_subscriptions)) disconnect(c);
}

QStringList OnlineUsersVM::onlineUserIdList() const {
    QStringList out(m_online.cbegin(), m_online.cend());
    std::sort(out.begin(), out.end());
    return out;
}

QCoro::Task<void> OnlineUsersVM::load() {
    QPointer<OnlineUsersVM> self(this);
    QSet<QString> ids;
    try {
        ids = co_await m_api.getOnlineUserIds();
    } catch (const std::exception& e) {
        if (!self) co_return;
        qCWarning(lcOnlineUsers) << "Load online users error" << failureTextOf(e);
        co_return;
    }
    if (!self) co_return;
    publish(std::move(ids));
}

void OnlineUsersVM::publish(QSet<QString> next) {
    if (next == m_online) return;
    m_online = std::move(next);
    Q_EMIT stateChanged();
}
