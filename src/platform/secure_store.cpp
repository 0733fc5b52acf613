#include "platform/secure_store.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>

#include "utils/log_categories.h"

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    QKeychain::ReadPasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() == QKeychain::EntryNotFound) {
        noteAvailable(true);
        co_return std::nullopt;
    }
    if (job.error() != QKeychain::NoError) {
        // The key names the entry, never its value.
        qCWarning(lcSession) << "Secure store read error" << key << job.errorString();
        noteAvailable(false);
        co_return std::nullopt;
    }
    noteAvailable(true);
    co_return job.textData();
}

QCoro::Task<bool> KeychainSecureStore::write(QString key, QString value) {
    QKeychain::WritePasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(value);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::NoError) {
        qCWarning(lcSession) << "Secure store write error" << key << job.errorString();
        noteAvailable(false);
        co_return false;
    }
    noteAvailable(true);
    co_return true;
}

QCoro::Task<bool> KeychainSecureStore::remove(QString key) {
    QKeychain::DeletePasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    const bool ok = job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    noteAvailable(ok);
    co_return ok;
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
    noteAvailable(!refusing);
    if (refusing) co_return std::nullopt;
    auto it = values.constFind(key);
    if (it == values.constEnd()) co_return std::nullopt;
    co_return *it;
}

QCoro::Task<bool> MemorySecureStore::write(QString key, QString value) {
    noteAvailable(!refusing);
    if (refusing) co_return false;
    ++writes;
    values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> MemorySecureStore::remove(QString key) {
    noteAvailable(!refusing);
    if (refusing) co_return false;
    values.remove(key);
    co_return true;
}
