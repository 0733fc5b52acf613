#include "viewmodels/update_vm.h"

#include <QPointer>
#include <algorithm>

#include "platform/desktop_updater.h"
#include "services/api_exception.h"
#include "utils/log_categories.h"

namespace {

QString errorText(const std::exception& e) {
    QString text = QString::fromUtf8(e.what());
    const QString prefix = QStringLiteral("Exception: ");
    if (text.startsWith(prefix)) text = text.mid(prefix.size());
    return text;
}

}  // namespace

UpdateVM::UpdateVM(UpdateService& service, DesktopUpdater& updater, Flusher flushBeforeInstall,
                   QObject* parent)
    : QObject(parent),
      m_service(service),
      m_updater(updater),
      m_flush(std::move(flushBeforeInstall)) {}

bool UpdateVM::isSupported() const {
    return m_updater.isAvailable();
}

QVariant UpdateVM::latestVariant() const {
    return m_state.latest ? QVariant(m_state.latest->toVariant()) : QVariant();
}

void UpdateVM::publish(UpdateState next) {
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

QCoro::Task<std::optional<AppVersion>> UpdateVM::checkForUpdate() {
    if (!isSupported()) co_return std::nullopt;
    QPointer self(this);
    UpdateState cleared = m_state;
    cleared.errorMessage.clear();
    publish(cleared);
    std::optional<AppVersion> version;
    bool failed = false;
    try {
        version = co_await m_service.checkUpdate();
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed) {
        qCWarning(lcUpdate) << "Check update error";
        version.reset();
    }
    if (self && (failed || version)) {
        UpdateState next = m_state;
        if (version) next.latest = version;
        if (failed)
            next.errorMessage =
                QString::fromUtf8("Không kiểm tra được bản cập nhật, vui lòng thử lại");
        publish(next);
    }
    co_return version;
}

QCoro::Task<bool> UpdateVM::prefetch(AppVersion version) {
    if (!isSupported()) co_return false;
    bool ready = false;
    try {
        co_await m_service.downloadWindowsPackage(version);
        ready = true;
    } catch (const std::exception& e) {
        qCWarning(lcUpdate) << "Prefetch update error" << e.what();
    }
    co_return ready;
}

QCoro::Task<bool> UpdateVM::downloadAndInstall(AppVersion version) {
    QPointer self(this);
    UpdateState starting = m_state;
    starting.isDownloading = true;
    starting.downloadProgress = 0.0;
    starting.errorMessage.clear();
    publish(starting);
    // Named, not a temporary of the awaited call: such temporaries are not safe in coroutines
    // with this compiler.
    auto shownPercent = std::make_shared<int>(0);
    const UpdateService::Progress progress = [self, shownPercent](qint64 received, qint64 total) {
        if (!self || total <= 0) return;
        const int percent = int(std::clamp<qint64>(received * 100 / total, 0, 100));
        if (percent == *shownPercent) return;
        *shownPercent = percent;
        UpdateState next = self->m_state;
        next.downloadProgress = percent / 100.0;
        self->publish(next);
    };
    QString package;
    QString failure;
    try {
        package = co_await m_service.downloadWindowsPackage(version, progress);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self) co_return false;
    if (failure.isEmpty()) {
        if (m_flush) co_await m_flush();
        if (!self) co_return false;
        if (m_updater.installAndRestart(package, version)) co_return true;
        failure = QString::fromUtf8("Không thể tải bản cập nhật");
    }
    UpdateState failed = m_state;
    failed.isDownloading = false;
    failed.errorMessage = failure;
    publish(failed);
    co_return false;
}

QCoro::Task<QVariant> UpdateVM::checkAsVariant() {
    const std::optional<AppVersion> version = co_await checkForUpdate();
    co_return version ? QVariant(version->toVariant()) : QVariant();
}

QCoro::QmlTask UpdateVM::check() {
    return checkAsVariant();
}

QCoro::QmlTask UpdateVM::prefetchVersion(const QVariantMap& version) {
    return prefetch(AppVersion::fromVariant(version));
}

QCoro::QmlTask UpdateVM::install(const QVariantMap& version) {
    return downloadAndInstall(AppVersion::fromVariant(version));
}
