#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <chrono>

#include "models/storage_item.h"

class ApiService;
class SignalRService;

// The user's storage tags with their counts and the usage figures, for the filter panel.
class StorageOverviewVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList tags READ tagValues NOTIFY changed)
    Q_PROPERTY(qint64 usedBytes READ usedBytes NOTIFY changed)
    Q_PROPERTY(qint64 quotaBytes READ quotaBytes NOTIFY changed)
    Q_PROPERTY(int trashDays READ trashDays NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kReloadDelay{300};

    StorageOverviewVM(ApiService& api, SignalRService& hub, QObject* parent = nullptr);

    QCoro::Task<void> load();
    Q_INVOKABLE void reload() { load(); }
    // Bursts of changes cause one reload.
    void scheduleReload() { m_delay.start(); }

    const QList<StorageTagDto>& tagList() const { return m_tags; }
    const StorageUsageDto& usage() const { return m_usage; }
    QVariantList tagValues() const;
    qint64 usedBytes() const { return m_usage.usedBytes; }
    qint64 quotaBytes() const { return m_usage.quotaBytes; }
    int trashDays() const { return m_usage.trashDays; }

Q_SIGNALS:
    void changed();
    void loaded();  // a load finished, published or not

private:
    ApiService& m_api;
    QTimer m_delay;
    QList<StorageTagDto> m_tags;
    StorageUsageDto m_usage;
};
