#include "viewmodels/credential_store_vm.h"

#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "services/local_database.h"
#include "services/session.h"

namespace {
const QString kProbeKey = QStringLiteral("storeProbe");
}

CredentialStoreVM::CredentialStoreVM(SecureStore& store, AppSession& session,
                                     Preferences& preferences, LocalDatabase& database,
                                     QObject* parent)
    : QObject(parent),
      m_store(store),
      m_session(&session),
      m_preferences(preferences),
      m_database(&database),
      m_unavailable(!store.isAvailable()) {
    m_store.setAvailabilityListener([this](bool available) { onAvailability(available); });
    connect(&session, &AppSession::changed, this, &CredentialStoreVM::changed);
}

CredentialStoreVM::~CredentialStoreVM() {
    m_store.setAvailabilityListener({});
}

bool CredentialStoreVM::noticeDue() const {
    return m_unavailable && m_session && !m_session->userId().isEmpty() &&
           !m_preferences.contains(QString::fromLatin1(kNoticeShownKey));
}

void CredentialStoreVM::acknowledge() {
    m_preferences.setValue(QString::fromLatin1(kNoticeShownKey), QStringLiteral("1"));
    m_storeAppeared = false;
    Q_EMIT changed();
}

void CredentialStoreVM::noteStoreAppeared() {
    if (!m_unavailable || m_storeAppeared) return;
    m_storeAppeared = true;
    Q_EMIT changed();
}

void CredentialStoreVM::onAvailability(bool available) {
    if (m_unavailable == !available) return;
    m_unavailable = !available;
    // Once the store works, a later loss is worth telling again.
    if (available) {
        m_preferences.remove(QString::fromLatin1(kNoticeShownKey));
        m_storeAppeared = false;
    }
    Q_EMIT changed();
}

QCoro::QmlTask CredentialStoreVM::retry() {
    return retryTask();
}

QCoro::Task<bool> CredentialStoreVM::retryTask() {
    QPointer<CredentialStoreVM> self(this);
    // A write and its removal: reading alone would pass on a store that cannot keep anything.
    const QString probe = QStringLiteral("1");
    const bool written = co_await m_store.write(kProbeKey, probe);
    if (!self || !written) co_return false;
    co_await m_store.remove(kProbeKey);
    if (!self) co_return false;
    if (m_session) co_await m_session->save();
    if (!self) co_return false;
    if (m_database && m_session && !m_session->userId().isEmpty()) {
        const LocalDatabase::Handle db = co_await m_database->current();
        if (!self) co_return false;
        co_return db != nullptr&& m_store.isAvailable();
    }
    co_return m_store.isAvailable();
}
