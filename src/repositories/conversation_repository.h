#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <memory>
#include <optional>

#include "models/conversation_dto.h"

class ApiService;
class AppSession;
class LocalDatabase;
class SqliteDatabase;

// The conversation list from the server, mirrored into the cache at most once a second. After
// the first whole write of a database, or a read of it, only the records that changed are encoded
// and written.
class ConversationRepository : public QObject {
    Q_OBJECT

public:
    static constexpr int kWriteDelayMs = 1000;

    ConversationRepository(ApiService& api, LocalDatabase& database, AppSession& session,
                           QObject* parent = nullptr);
    ~ConversationRepository() override;

    void setWriteDelayMs(int ms) { m_writeDelayMs = ms; }

    QCoro::Task<QList<ConversationDto>> fetch();
    // Remembers the latest list; a burst of saves writes once, with the last list.
    void save(const QList<ConversationDto>& conversations);
    QCoro::Task<QList<ConversationDto>> cached();
    // Starts reading the cached list now, on the database's thread, while the screens are being
    // built; the next cached() of the same user takes it, unless a save came in between.
    void prefetchCached();
    // Writes the pending list now (before the process ends).
    QCoro::Task<void> flush();
    // Transactions written so far (diagnostics and tests).
    int writeCount() const { return m_writeCount; }

    // What the database holds after the last write, touched only on the database's thread.
    struct Mirror;

private:
    QCoro::Task<void> _write();
    QCoro::Task<QList<ConversationDto>> _readCached();
    // The mirror of `db`, new when the database is.
    std::shared_ptr<Mirror> mirrorFor(const std::shared_ptr<SqliteDatabase>& db);

    ApiService& m_api;
    QPointer<LocalDatabase> m_database;
    QPointer<AppSession> m_session;
    std::optional<QList<ConversationDto>> m_pending;
    QString m_owner;
    QTimer m_timer;
    int m_writeDelayMs = kWriteDelayMs;
    std::optional<QSet<QString>> m_lastIds;
    int m_writeCount = 0;
    std::shared_ptr<Mirror> m_mirror;
    std::weak_ptr<void> m_mirrorDatabase;
    std::optional<QCoro::Task<QList<ConversationDto>>> m_prefetch;
    QString m_prefetchOwner;
};
