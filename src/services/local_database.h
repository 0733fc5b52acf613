#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "services/shared_flight.h"
#include "services/sqlite_worker.h"

class AppSession;
class SecureStore;

// The signed-in user's encrypted cache: one SQLite file per user (ChaCha20), keyed by a random
// key kept in the secure store. Disposable: a file that cannot be opened is deleted and made
// afresh. At most one database is open in the process.
class LocalDatabase : public QObject {
    Q_OBJECT

public:
    using Handle = std::shared_ptr<SqliteDatabase>;

    // `folder` is the application's data folder (a temporary one in tests).
    LocalDatabase(AppSession& session, SecureStore& secure, QString folder,
                  QObject* parent = nullptr);
    ~LocalDatabase() override;

    // The signed-in user's database, or nothing (no user, unusable id, or opening failed twice).
    // Concurrent callers for the same user share one open.
    QCoro::Task<Handle> current();
    // Whether the signed-in user's cache holds at least one conversation.
    QCoro::Task<bool> hasCache();
    // Closes and deletes a user's cache files and key (sign-out, expired session).
    QCoro::Task<void> deleteForUser(QString userId);

    QString folder() const { return m_folder; }
    // While the search index of an older cache is being filled in the background.
    bool searchIndexBuilding() const { return m_indexBuilding; }
    // Nothing for ids that are not plain names (separators, "." or "..", control characters).
    std::optional<QString> pathFor(const QString& userId) const;
    static bool isPlainName(const QString& userId);
    static QString keyEntry(const QString& userId) { return QStringLiteral("cacheKey.") + userId; }
    // 64 lower-case hex digits from the system's secure random generator.
    static QString newKey();

Q_SIGNALS:
    void searchIndexBuildingChanged();

private:
    using Flight = SharedFlight<Handle>;
    static QCoro::Task<void> openFor(QPointer<LocalDatabase> self, QString userId,
                                     std::shared_ptr<Flight> previous,
                                     std::shared_ptr<Flight> flight);
    QCoro::Task<Handle> tryOpen(QString userId, QString path);
    // Nothing when the secure store cannot keep a key.
    QCoro::Task<std::optional<QString>> keyFor(QString userId);
    QCoro::Task<void> deleteFiles(QString path);
    QCoro::Task<void> buildSearchIndex(Handle db);

    AppSession& m_session;
    SecureStore& m_secure;
    QString m_folder;
    QString m_slotUser;
    std::shared_ptr<Flight> m_slot;
    bool m_waitingForStore = false;
    bool m_indexBuilding = false;
};
