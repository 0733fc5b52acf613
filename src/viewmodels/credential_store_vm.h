#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

class AppSession;
class LocalDatabase;
class Preferences;
class SecureStore;

// Whether this desktop can keep the session and the cache key. Without a usable store the client
// works online only; the user is told once (until the store has worked again) and may try again,
// also when the platform reports that a store has appeared. Nothing secret is ever kept elsewhere.
class CredentialStoreVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool unavailable READ unavailable NOTIFY changed)
    // Unavailable while someone is signed in, and not told yet.
    Q_PROPERTY(bool noticeDue READ noticeDue NOTIFY changed)
    // A store appeared while this one was unavailable: worth offering a retry.
    Q_PROPERTY(bool storeAppeared READ storeAppeared NOTIFY changed)

public:
    static constexpr const char* kNoticeShownKey = "credentialStoreNoticeShown";

    CredentialStoreVM(SecureStore& store, AppSession& session, Preferences& preferences,
                      LocalDatabase& database, QObject* parent = nullptr);
    ~CredentialStoreVM() override;

    bool unavailable() const { return m_unavailable; }
    bool noticeDue() const;
    bool storeAppeared() const { return m_storeAppeared; }

    // The notice was read: not shown again while the store stays unavailable.
    Q_INVOKABLE void acknowledge();
    // Keeps the session and opens the cache when the store now answers; true on success.
    Q_INVOKABLE QCoro::QmlTask retry();
    QCoro::Task<bool> retryTask();
    // The platform saw a credential store come up.
    void noteStoreAppeared();

Q_SIGNALS:
    void changed();

private:
    void onAvailability(bool available);

    SecureStore& m_store;
    QPointer<AppSession> m_session;
    Preferences& m_preferences;
    QPointer<LocalDatabase> m_database;
    bool m_unavailable = false;
    bool m_storeAppeared = false;
};
