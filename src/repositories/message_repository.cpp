#include "repositories/message_repository.h"

#include <QJsonDocument>

#include "services/api_service.h"
#include "services/hub_events.h"
#include "services/local_database.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "utils/log_categories.h"
#include "utils/memory_release.h"

namespace {
const QString kPrune = QStringLiteral(
    "delete from messages where conversationId = ?1 and sentAt < (select sentAt from messages "
    "where conversationId = ?1 order by sentAt desc limit 1 offset ?2)");
const QString kUpsert = QStringLiteral(
    "insert or replace into messages (id, conversationId, sentAt, json) values (?, ?, ?, ?)");
const QString kReadOne = QStringLiteral("select json from messages where id = ?");
const QString kWriteOne = QStringLiteral("update messages set json = ? where id = ?");

QString jsonText(const MessageDto& message) {
    return QString::fromUtf8(QJsonDocument(message.toJson()).toJson(QJsonDocument::Compact));
}

// A cached row that does not read back cleanly counts as an error, not as a message.
MessageDto decode(const QVariant& text) {
    const auto object =
        json_utils::decodeObject(text.toString(), QLatin1StringView("message"), nullptr);
    if (!object) throw std::runtime_error("cached message is not a JSON object");
    const auto message = json_utils::readStrict<MessageDto>(*object);
    if (!message) throw std::runtime_error("cached message has shape faults");
    return *message;
}

QList<MessageDto> reversed(QList<MessageDto> list) {
    std::reverse(list.begin(), list.end());
    return list;
}
}  // namespace

MessageRepository::MessageRepository(ApiService& api, LocalDatabase& database, AppSession& session,
                                     SignalRService* hub, QObject* parent)
    : QObject(parent),
      m_api(api),
      m_database(&database),
      m_session(&session),
      m_chain(std::make_shared<Chain>()) {
    m_chain->finish(true);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { flush(); });
    if (!hub) return;
    m_subscriptions << connect(hub, &SignalRService::messageReceived, this,
                               [this](const MessageDto& m) { save({m}); });
    m_subscriptions << connect(hub, &SignalRService::messageEdited, this,
                               [this](const MessageDto& edited) {
                                   update(edited.id, [edited](MessageDto cached) {
                                       MessageDto out = edited;
                                       out.reactions = cached.reactions;
                                       return out;
                                   });
                               });
    m_subscriptions << connect(
        hub, &SignalRService::messageDeleted, this,
        [this](const MessageDeletedEvent& e) { markDeleted(e.conversationId, e.messageId); });
    m_subscriptions << connect(
        hub, &SignalRService::reactionUpdated, this, [this](const ReactionDto& event) {
            const QString me = m_session ? m_session->userId() : QString();
            update(event.messageId,
                   [event, me](MessageDto cached) { return cached.withReaction(event, me); });
        });
    m_subscriptions << connect(hub, &SignalRService::pollUpdated, this,
                               [this](const PollUpdatedEvent& e) {
                                   update(e.messageId, [poll = e.poll](MessageDto cached) {
                                       cached.poll = poll;
                                       return cached;
                                   });
                               });
    m_subscriptions << connect(hub, &SignalRService::removedFromConversation, this,
                               [this](const QString& id) { removeConversation(id); });
}

MessageRepository::~MessageRepository() {
    for (const auto& c : std::as_const(m_subscriptions)) disconnect(c);
    flush();  // the batch holds no reference to this object
}

qint64 MessageRepository::sentAtMicros(const QDateTime& time) {
    return time.isValid() ? time.toMSecsSinceEpoch() * 1000 : 0;
}

void MessageRepository::_enqueue(Job job, const QSet<QString>& conversations) {
    const QString user = m_session ? m_session->userId() : QString();
    if (user.isEmpty()) return;
    if (user != m_owner) {
        m_pending.clear();
        m_touched.clear();
        m_owner = user;
    }
    m_pending.append(std::move(job));
    m_touched.unite(conversations);
    // A burst (thousands of messages after a reconnection) is written as it comes, so the queue
    // never holds more than one batch of it.
    if (m_pending.size() >= kBurstJobs) {
        m_inBurst = true;
        writePending(false);
        return;
    }
    if (!m_timer.isActive()) m_timer.start(m_writeDelayMs);
}

void MessageRepository::writePending(bool endsBurst) {
    m_timer.stop();
    if (m_pending.isEmpty()) {
        if (endsBurst) memory_release::releaseFreedMemory();
        return;
    }
    auto previous = m_chain;
    m_chain = std::make_shared<Chain>();
    _runAfter(previous, m_chain, m_database, m_session, std::exchange(m_pending, {}),
              std::exchange(m_touched, {}), m_owner, endsBurst);
}

QCoro::Task<void> MessageRepository::flush() {
    writePending(std::exchange(m_inBurst, false));
    auto chain = m_chain;
    co_await Chain::wait(chain);
}

QCoro::Task<void> MessageRepository::_runAfter(std::shared_ptr<Chain> previous,
                                               std::shared_ptr<Chain> next,
                                               QPointer<LocalDatabase> database,
                                               QPointer<AppSession> session, QList<Job> jobs,
                                               QSet<QString> touched, QString owner,
                                               bool endsBurst) {
    co_await Chain::wait(previous);
    try {
        if (database && session && session->userId() == owner) {
            if (LocalDatabase::Handle db = co_await database->current()) {
                std::function<void(SqlConnection&)> batch = [jobs, touched](SqlConnection& c) {
                    c.transaction([&] {
                        for (const Job& job : jobs) job(c);
                        for (const QString& id : touched)
                            c.exec(kPrune, {id, kKeepPerConversation - 1});
                    });
                };
                co_await db->run<void>(std::move(batch));
            }
        }
    } catch (const std::exception& e) {
        qCWarning(lcMessageRepository) << "Write error" << e.what();
    }
    // A burst of messages leaves its decoded copies and their cache rows freed but still mapped.
    if (endsBurst) {
        jobs.clear();
        memory_release::releaseFreedMemory();
    }
    next->finish(true);
}

void MessageRepository::save(const QList<MessageDto>& messages) {
    QList<QVariantList> rows;
    QSet<QString> conversations;
    for (const MessageDto& m : messages) {
        if (m.sendStatus || m.id.isEmpty()) continue;  // optimistic copies are never cached
        rows.append({m.id, m.conversationId, sentAtMicros(m.sentAt), jsonText(m)});
        conversations.insert(m.conversationId);
    }
    if (rows.isEmpty()) return;
    _enqueue(
        [rows](SqlConnection& c) {
            for (const QVariantList& row : rows) c.exec(kUpsert, row);
        },
        conversations);
}

void MessageRepository::update(const QString& messageId, Transform transform) {
    _enqueue([messageId, transform = std::move(transform)](SqlConnection& c) {
        const QList<SqlRow> rows = c.query(kReadOne, {messageId});
        if (rows.isEmpty()) return;
        const MessageDto changed = transform(decode(rows.first().value(0)));
        c.exec(kWriteOne, {jsonText(changed), messageId});
    });
}

void MessageRepository::markDeleted(const QString& conversationId, const QString& messageId) {
    update(messageId, [](MessageDto m) { return m.asDeleted(); });
    _enqueue([conversationId, messageId](SqlConnection& c) {
        const QList<SqlRow> rows =
            c.query(QStringLiteral("select id, json from messages where conversationId = ? and "
                                   "json_extract(json, '$.replyToMessageId') = ?"),
                    {conversationId, messageId});
        for (const SqlRow& row : rows) {
            MessageDto reply = decode(row.value(1));
            reply.replyToContent = MessageDto::kDeletedText;
            c.exec(kWriteOne, {jsonText(reply), row.value(0)});
        }
    });
}

void MessageRepository::removeConversation(const QString& conversationId) {
    _enqueue([conversationId](SqlConnection& c) {
        c.exec(QStringLiteral("delete from messages where conversationId = ?"), {conversationId});
    });
}

QCoro::Task<QList<MessageDto>> MessageRepository::fetchLatest(QString conversationId) {
    QPointer self(this);
    const std::optional<QDateTime> newest;
    QList<MessageDto> page = co_await m_api.getMessages(conversationId, newest);
    page = reversed(std::move(page));
    if (self) save(page);
    co_return page;
}

QCoro::Task<QList<MessageDto>> MessageRepository::cachedLatest(QString conversationId) {
    const QString sql = QStringLiteral(
        "select json from messages where conversationId = ? order by sentAt desc, id desc "
        "limit ?");
    const QVariantList args{conversationId, kPageSize};
    co_return co_await _select(sql, args);
}

QCoro::Task<OlderMessages> MessageRepository::fetchOlder(QString conversationId, QDateTime before,
                                                         bool save, bool online) {
    QPointer self(this);
    if (online) {
        bool failed = false;
        QList<MessageDto> page;
        try {
            const std::optional<QDateTime> older = before;
            page = co_await m_api.getMessages(conversationId, older);
            page = reversed(std::move(page));
        } catch (const std::exception& e) {
            failed = true;
            qCWarning(lcMessageRepository)
                << "Load older messages error, using the cache" << e.what();
        }
        if (!self) co_return OlderMessages{};
        if (!failed) {
            if (save) this->save(page);
            co_return OlderMessages{true, page};
        }
    }
    const QString sql = QStringLiteral(
        "select json from messages where conversationId = ? and sentAt < ? order by sentAt "
        "desc, id desc limit ?");
    const QVariantList args{conversationId, sentAtMicros(before), kPageSize};
    QList<MessageDto> cached = co_await _select(sql, args);
    co_return OlderMessages{false, cached};
}

QCoro::Task<QList<MessageDto>> MessageRepository::_select(QString sql, QVariantList args) {
    QPointer<LocalDatabase> database = m_database;
    try {
        co_await flush();
        if (!database) co_return {};
        LocalDatabase::Handle db = co_await database->current();
        if (!db) co_return {};
        std::function<QList<MessageDto>(SqlConnection&)> read = [sql, args](SqlConnection& c) {
            QList<MessageDto> out;
            for (const SqlRow& row : c.query(sql, args)) out.append(decode(row.value(0)));
            return out;
        };
        QList<MessageDto> rows = co_await db->run<QList<MessageDto>>(std::move(read));
        co_return reversed(std::move(rows));
    } catch (const std::exception& e) {
        qCWarning(lcMessageRepository) << "Read error" << e.what();
    }
    co_return {};
}
