#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>

#include "models/message_dto.h"
#include "services/shared_flight.h"
#include "services/sqlite_worker.h"

class ApiService;
class AppSession;
class LocalDatabase;
class SignalRService;

struct OlderMessages {
    bool fromServer = false;
    QList<MessageDto> messages;  // oldest first
};

// Messages from the server with the encrypted cache behind them. Cache writes are queued, written
// in one transaction per batch after a short pause, and each touched conversation is pruned to its
// newest 200 messages. Cache failures never reach callers: reads give nothing, writes are dropped.
class MessageRepository : public QObject {
    Q_OBJECT

public:
    static constexpr int kWriteDelayMs = 300;
    static constexpr int kKeepPerConversation = 200;
    static constexpr int kPageSize = 50;
    // This many queued writes are written at once, without waiting for the pause; the batch
    // after such a burst hands the memory it freed back.
    static constexpr int kBurstJobs = 500;

    using Job = std::function<void(SqlConnection&)>;
    using Transform = std::function<MessageDto(MessageDto)>;

    // `hub` may be null (no live events, as in some tests).
    MessageRepository(ApiService& api, LocalDatabase& database, AppSession& session,
                      SignalRService* hub, QObject* parent = nullptr);
    ~MessageRepository() override;

    void setWriteDelayMs(int ms) { m_writeDelayMs = ms; }

    QCoro::Task<QList<MessageDto>> fetchLatest(QString conversationId);
    QCoro::Task<QList<MessageDto>> cachedLatest(QString conversationId);
    QCoro::Task<OlderMessages> fetchOlder(QString conversationId, QDateTime before, bool save,
                                          bool online);

    void save(const QList<MessageDto>& messages);
    // The transform runs on the database's worker: it must only use what it captured by value.
    void update(const QString& messageId, Transform transform);
    void markDeleted(const QString& conversationId, const QString& messageId);
    void removeConversation(const QString& conversationId);
    // Writes what is queued now; completes when it (or the batch in flight) is on disk.
    QCoro::Task<void> flush();

    static qint64 sentAtMicros(const QDateTime& time);

private:
    using Chain = SharedFlight<bool>;
    void _enqueue(Job job, const QSet<QString>& conversations = {});
    static QCoro::Task<void> _runAfter(std::shared_ptr<Chain> previous, std::shared_ptr<Chain> next,
                                       QPointer<LocalDatabase> database,
                                       QPointer<AppSession> session, QList<Job> jobs,
                                       QSet<QString> touched, QString owner, bool endsBurst);
    void writePending(bool endsBurst);
    QCoro::Task<QList<MessageDto>> _select(QString sql, QVariantList args);

    ApiService& m_api;
    QPointer<LocalDatabase> m_database;
    QPointer<AppSession> m_session;
    QList<Job> m_pending;
    QSet<QString> m_touched;
    QString m_owner;
    QTimer m_timer;
    int m_writeDelayMs = kWriteDelayMs;
    bool m_inBurst = false;
    std::shared_ptr<Chain> m_chain;
    QList<QMetaObject::Connection> m_subscriptions;
};
