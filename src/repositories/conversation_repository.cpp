#include "repositories/conversation_repository.h"

#include <QJsonDocument>

#include "services/api_service.h"
#include "services/local_database.h"
#include "services/session.h"
#include "utils/log_categories.h"

struct ConversationRepository::Mirror {
    bool complete = false;
    QHash<QString, std::pair<qsizetype, ConversationDto>> rows;
};

namespace {

QString encoded(const ConversationDto& conversation) {
    return QString::fromUtf8(QJsonDocument(conversation.toJson()).toJson(QJsonDocument::Compact));
}

// Brings the table to `list`: whole the first time, then record by record, so that one new
// message among thousands of conversations re-encodes one record.
void mirrorInto(SqlConnection& c, const QList<ConversationDto>& list,
                ConversationRepository::Mirror& mirror) {
    const QString upsert = QStringLiteral(
        "insert or replace into conversations (id, position, json) values (?, ?, ?)");
    if (!mirror.complete) {
        mirror.rows.clear();
        c.exec(QStringLiteral("delete from conversations"));
        for (qsizetype i = 0; i < list.size(); ++i) {
            const ConversationDto& conversation = list.at(i);
            c.exec(upsert, {conversation.id, qint64(i), encoded(conversation)});
            mirror.rows.insert(conversation.id, {i, conversation});
        }
        mirror.complete = true;
        return;
    }
    QSet<QString> kept;
    kept.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const ConversationDto& conversation = list.at(i);
        kept.insert(conversation.id);
        auto row = mirror.rows.find(conversation.id);
        if (row == mirror.rows.end() || !(row->second == conversation)) {
            c.exec(upsert, {conversation.id, qint64(i), encoded(conversation)});
            mirror.rows.insert(conversation.id, {i, conversation});
        } else if (row->first != i) {
            c.exec(QStringLiteral("update conversations set position = ? where id = ?"),
                   {qint64(i), conversation.id});
            row->first = i;
        }
    }
    for (auto row = mirror.rows.begin(); row != mirror.rows.end();) {
        if (kept.contains(row.key())) {
            ++row;
            continue;
        }
        c.exec(QStringLiteral("delete from conversations where id = ?"), {row.key()});
        row = mirror.rows.erase(row);
    }
}

}  // namespace

ConversationRepository::ConversationRepository(ApiService& api, LocalDatabase& database,
                                               AppSession& session, QObject* parent)
    : QObject(parent), m_api(api), m_database(&database), m_session(&session) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { _write(); });
}

ConversationRepository::~ConversationRepository() = default;

QCoro::Task<QList<ConversationDto>> ConversationRepository::fetch() {
    QPointer self(this);
    QList<ConversationDto> list = co_await m_api.getConversations();
    if (self) save(list);
    co_return list;
}

void ConversationRepository::save(const QList<ConversationDto>& conversations) {
    m_prefetchOwner.clear();  // what was read ahead is older than this list
    m_pending = conversations;
    m_owner = m_session ? m_session->userId() : QString();
    if (!m_timer.isActive()) m_timer.start(m_writeDelayMs);
}

QCoro::Task<void> ConversationRepository::flush() {
    co_await _write();
}

QCoro::Task<void> ConversationRepository::_write() {
    m_timer.stop();
    if (!m_pending) co_return;
    const QList<ConversationDto> list = *std::exchange(m_pending, std::nullopt);
    if (m_owner.isEmpty() || !m_session || m_session->userId() != m_owner || !m_database) co_return;

    QSet<QString> ids;
    ids.reserve(list.size());
    for (const ConversationDto& c : list) ids.insert(c.id);
    const bool removeOrphans =
        !(m_lastIds && m_lastIds->size() == ids.size() && m_lastIds->contains(ids));

    QPointer self(this);
    try {
        LocalDatabase::Handle db = co_await m_database->current();
        // The repository may be gone while the cache opened (the client shutting down).
        if (!db || !self) co_return;
        // The records are encoded on the database's thread: 500 of them cost the screen a
        // visible pause. The list is a copy, shared read-only.
        std::function<void(SqlConnection&)> job = [list, removeOrphans,
                                                   mirror = mirrorFor(db)](SqlConnection& c) {
            try {
                c.transaction([&] {
                    mirrorInto(c, list, *mirror);
                    if (removeOrphans)
                        c.exec(
                            QStringLiteral("delete from messages where conversationId not in "
                                           "(select id from conversations)"));
                });
            } catch (...) {
                // Rolled back: what the mirror remembers is no longer what the table holds.
                mirror->complete = false;
                throw;
            }
        };
        co_await db->run<void>(std::move(job));
        if (self) {
            m_lastIds = ids;
            ++m_writeCount;
        }
    } catch (const std::exception& e) {
        qCWarning(lcConversationRepository) << "Write error" << e.what();
    }
}

void ConversationRepository::prefetchCached() {
    if (m_prefetch || !m_session) return;
    m_prefetchOwner = m_session->userId();
    m_prefetch.emplace(_readCached());
}

QCoro::Task<QList<ConversationDto>> ConversationRepository::cached() {
    if (m_prefetch) {
        auto ahead = std::move(*m_prefetch);
        m_prefetch.reset();
        const QString owner = std::exchange(m_prefetchOwner, QString());
        QList<ConversationDto> list = co_await std::move(ahead);
        if (!owner.isEmpty() && m_session && m_session->userId() == owner) co_return list;
    }
    co_return co_await _readCached();
}

std::shared_ptr<ConversationRepository::Mirror> ConversationRepository::mirrorFor(
    const LocalDatabase::Handle& db) {
    // A new database (another user, a reset) starts unknown: a whole write, unless a read of it
    // came first.
    if (!m_mirror || m_mirrorDatabase.lock() != db) {
        m_mirror = std::make_shared<Mirror>();
        m_mirrorDatabase = db;
    }
    return m_mirror;
}

QCoro::Task<QList<ConversationDto>> ConversationRepository::_readCached() {
    QPointer self(this);
    QPointer<LocalDatabase> database = m_database;
    try {
        if (!database) co_return {};
        LocalDatabase::Handle db = co_await database->current();
        if (!db || !self) co_return {};
        // What is read is what the table holds: the first write after it is then record by
        // record instead of whole (opening a chat marks it read, which saves the list).
        std::function<QList<ConversationDto>(SqlConnection&)> read =
            [mirror = mirrorFor(db)](SqlConnection& c) {
                QList<ConversationDto> out;
                QHash<QString, std::pair<qsizetype, ConversationDto>> rows;
                for (const SqlRow& row : c.query(QStringLiteral(
                         "select json, position from conversations order by position"))) {
                    const auto object = json_utils::decodeObject(
                        row.value(0).toString(), QLatin1StringView("conversation"), nullptr);
                    const auto conversation =
                        object ? json_utils::readStrict<ConversationDto>(*object) : std::nullopt;
                    if (!conversation)
                        throw std::runtime_error("cached conversation is unreadable");
                    if (!mirror->complete)
                        rows.insert(conversation->id, {row.value(1).toLongLong(), *conversation});
                    out.append(*conversation);
                }
                if (!mirror->complete && rows.size() == out.size()) {
                    mirror->rows = std::move(rows);
                    mirror->complete = true;
                }
                return out;
            };
        QList<ConversationDto> list = co_await db->run<QList<ConversationDto>>(std::move(read));
        co_return list;
    } catch (const std::exception& e) {
        qCWarning(lcConversationRepository) << "Read error" << e.what();
    }
    co_return {};
}
