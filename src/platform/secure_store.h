#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

// A key-value store for secrets, backed by the operating system's credential store.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    // Absent when the key is missing or the store cannot be read.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;

    // Whether the last operation reached the store: false after a failure of the store itself
    // (none on this desktop, locked, its creation refused), true again after any success.
    bool isAvailable() const { return m_available; }
    void setAvailabilityListener(std::function<void(bool)> listener) {
        m_listener = std::move(listener);
    }

protected:
    void noteAvailable(bool available) {
        if (available == m_available) return;
        m_available = available;
        if (m_listener) m_listener(available);
    }

private:
    bool m_available = true;
    std::function<void(bool)> m_listener;
};

// The credential store of the operating system (Secret Service, Windows Credential Manager ...).
class KeychainSecureStore final : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("Korvi Chat"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    QString m_service;
};

// In memory, for tests. `refusing` stands for a desktop without a usable store.
class MemorySecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    QHash<QString, QString> values;
    int writes = 0;
    bool refusing = false;
};
