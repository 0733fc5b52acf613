#include "repositories/message_search_repository.h"

#include <limits>

#include "repositories/message_repository.h"
#include "services/local_database.h"
#include "services/message_search_index.h"
#include "utils/json_utils.h"
#include "utils/log_categories.h"

namespace {
// The index's keys follow time: its newest matches come first, and only those rows are read.
const QString kIndexed = QStringLiteral(
    "select m.json from (select ref from message_search where message_search match ?1 and rowid "
    ">= ?2 and rowid < ?3 order by rowid desc limit ?4) k join messages m on m.rowid = k.ref "
    "order by m.sentAt desc, m.id desc");

std::optional<MessageDto> decode(const QVariant& text) {
    const auto object =
        json_utils::decodeObject(text.toString(), QLatin1StringView("message"), nullptr);
    if (!object) return std::nullopt;
    return MessageDto::fromJson(*object);
}

qint64 microsOr(const QDateTime& time, qint64 fallback) {
    return time.isValid() ? MessageRepository::sentAtMicros(time) : fallback;
}
}  // namespace

MessageSearchRepository::MessageSearchRepository(LocalDatabase& database,
                                                 MessageRepository& messages, QObject* parent)
    : QObject(parent), m_database(&database), m_messages(&messages) {}

bool MessageSearchRepository::isSearch(const MessageSearchQuery& q) {
    return !message_search_index::queryTerms(q.text).isEmpty() || !q.senderId.isEmpty() ||
           q.filesOnly || !q.conversationId.isEmpty();
}

QCoro::Task<QList<MessageDto>> MessageSearchRepository::search(MessageSearchQuery q) {
    QPointer<LocalDatabase> database = m_database;
    if (!isSearch(q)) co_return {};
    try {
        if (m_messages) co_await m_messages->flush();
        if (!database) co_return {};
        LocalDatabase::Handle db = co_await database->current();
        if (!db) co_return {};
        const QString match = message_search_index::matchExpression(
            message_search_index::queryTerms(q.text), q.senderId, q.conversationId, q.filesOnly);
        if (match.isEmpty()) co_return {};
        const qint64 from = q.from.isValid() ? message_search_index::keyOfTime(microsOr(q.from, 0))
                                             : std::numeric_limits<qint64>::min();
        const qint64 until = q.until.isValid()
                                 ? message_search_index::keyOfTime(microsOr(q.until, 0))
                                 : std::numeric_limits<qint64>::max();
        const int limit = qMax(1, q.limit);
        std::function<QList<MessageDto>(SqlConnection&)> read = [=](SqlConnection& c) {
            QList<MessageDto> out;
            for (const SqlRow& row : c.query(kIndexed, {match, from, until, limit})) {
                std::optional<MessageDto> m = decode(row.value(0));
                if (m) out.append(std::move(*m));
            }
            return out;
        };
        co_return co_await db->run<QList<MessageDto>>(std::move(read));
    } catch (const std::exception& e) {
        qCWarning(lcMessageRepository) << "Read error" << e.what();
    }
    co_return {};
}

QCoro::Task<QList<MessageSender>> MessageSearchRepository::senders(int limit) {
    QPointer<LocalDatabase> database = m_database;
    try {
        if (!database) co_return {};
        LocalDatabase::Handle db = co_await database->current();
        if (!db) co_return {};
        std::function<QList<MessageSender>(SqlConnection&)> read = [limit](SqlConnection& c) {
            const QList<SqlRow> rows = c.query(
                QStringLiteral("select json_extract(json, '$.senderId') as sender, "
                               "json_extract(json, '$.senderName'), max(sentAt) as newest from "
                               "messages where json_valid(json) group by sender order by newest "
                               "desc limit ?"),
                {limit});
            QList<MessageSender> out;
            for (const SqlRow& row : rows) {
                const QString id = row.value(0).toString();
                if (!id.isEmpty()) out.append({id, row.value(1).toString()});
            }
            return out;
        };
        co_return co_await db->run<QList<MessageSender>>(std::move(read));
    } catch (const std::exception& e) {
        qCWarning(lcMessageRepository) << "Read error" << e.what();
    }
    co_return {};
}

QCoro::Task<std::optional<QDateTime>> MessageSearchRepository::oldestCached(
    QString conversationId) {
    QPointer<LocalDatabase> database = m_database;
    try {
        if (!database) co_return std::nullopt;
        LocalDatabase::Handle db = co_await database->current();
        if (!db) co_return std::nullopt;
        const QString sql =
            QStringLiteral("select min(sentAt) from messages where conversationId = ?");
        const QVariantList args{conversationId};
        const QList<SqlRow> rows = co_await db->select(sql, args);
        if (rows.isEmpty() || rows.first().value(0).isNull()) co_return std::nullopt;
        co_return QDateTime::fromMSecsSinceEpoch(rows.first().value(0).toLongLong() / 1000);
    } catch (const std::exception& e) {
        qCWarning(lcMessageRepository) << "Read error" << e.what();
    }
    co_return std::nullopt;
}
