#include "viewmodels/storage_overview_vm.h"

#include <QPointer>

#include "services/api_service.h"
#include "services/signalr_service.h"
#include "utils/log_categories.h"
#include "viewmodels/failure_text.h"

StorageOverviewVM::StorageOverviewVM(ApiService& api, SignalRService& hub, QObject* parent)
    : QObject(parent), m_api(api) {
    m_delay.setSingleShot(true);
    m_delay.setInterval(kReloadDelay);
    connect(&m_delay, &QTimer::timeout, this, [this] { load(); });
    connect(&hub, &SignalRService::storageItemSaved, this, [this] { scheduleReload(); });
    connect(&hub, &SignalRService::storageItemPurged, this, [this] { scheduleReload(); });
    connect(&hub, &SignalRService::reconnected, this, [this] { load(); });
    QMetaObject::invokeMethod(
        this, [this] { load(); }, Qt::QueuedConnection);
}

QCoro::Task<void> StorageOverviewVM::load() {
    QPointer<StorageOverviewVM> self(this);
    // Both requests are under way before either answer is awaited, and both are awaited.
    auto tagsTask = m_api.getStorageTags();
    auto usageTask = m_api.getStorageUsage();
    std::optional<QList<StorageTagDto>> tags;
    std::optional<StorageUsageDto> usage;
    try {
        tags = co_await std::move(tagsTask);
    } catch (const std::exception& e) {
        qCWarning(lcStorage) << "Load storage tags and usage error" << failureTextOf(e);
    }
    try {
        usage = co_await std::move(usageTask);
    } catch (const std::exception& e) {
        qCWarning(lcStorage) << "Load storage tags and usage error" << failureTextOf(e);
    }
    if (!self) co_return;
    if (tags && usage) {
        m_tags = std::move(*tags);
        m_usage = *usage;
        Q_EMIT changed();
    }
    Q_EMIT loaded();
}

QVariantList StorageOverviewVM::tagValues() const {
    QVariantList out;
    for (const StorageTagDto& t : m_tags) out << QVariant::fromValue(t);
    return out;
}
