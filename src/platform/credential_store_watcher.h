#pragma once

#include <QObject>

// Reports a credential store coming up on the desktop (a keyring service starting on the
// session bus), so a client without one can offer to keep the session after all. Silent where
// the store is part of the system.
class CredentialStoreWatcher : public QObject {
    Q_OBJECT

public:
    explicit CredentialStoreWatcher(QObject* parent = nullptr);

Q_SIGNALS:
    void storeAppeared();
};
