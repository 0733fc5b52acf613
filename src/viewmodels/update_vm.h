#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>

#include "services/update_service.h"

class DesktopUpdater;

struct UpdateState {
    std::optional<AppVersion> latest;
    bool isDownloading = false;
    double downloadProgress = 0.0;  // 0.0 to 1.0
    QString errorMessage;
};

// The update state shown to the user: checks, background pre-downloads, and the download that
// ends with the hand-over to the updater. One for the process.
class UpdateVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSupported READ isSupported CONSTANT)
    Q_PROPERTY(QVariant latest READ latestVariant NOTIFY stateChanged)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY stateChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)

public:
    // Writes what must survive the restart (drafts, the message cache) before the hand-over.
    using Flusher = std::function<QCoro::Task<void>()>;

    UpdateVM(UpdateService& service, DesktopUpdater& updater, Flusher flushBeforeInstall = {},
             QObject* parent = nullptr);

    const UpdateState& state() const { return m_state; }
    bool isSupported() const;
    QVariant latestVariant() const;
    bool isDownloading() const { return m_state.isDownloading; }
    double downloadProgress() const { return m_state.downloadProgress; }
    QString errorMessage() const { return m_state.errorMessage; }

    QCoro::Task<std::optional<AppVersion>> checkForUpdate();
    QCoro::Task<bool> prefetch(AppVersion version);
    // False on failure (with `errorMessage`); on success the process is ending.
    QCoro::Task<bool> downloadAndInstall(AppVersion version);

    // QML: a version travels as a map ({version, versionCode, url, ...}) or null.
    Q_INVOKABLE QCoro::QmlTask check();
    Q_INVOKABLE QCoro::QmlTask prefetchVersion(const QVariantMap& version);
    Q_INVOKABLE QCoro::QmlTask install(const QVariantMap& version);

Q_SIGNALS:
    void stateChanged();

private:
    void publish(UpdateState next);
    QCoro::Task<QVariant> checkAsVariant();

    UpdateService& m_service;
    DesktopUpdater& m_updater;
    Flusher m_flush;
    UpdateState m_state;
};
