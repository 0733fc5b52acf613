#include "services/message_search_index.h"

#include <sqlite3.h>

#include <QByteArray>
#include <algorithm>
#include <cstring>

#include "models/model_enums.h"
#include "services/sqlite_worker.h"
#include "utils/json_utils.h"
#include "utils/search_text.h"

namespace message_search_index {
namespace {
constexpr qint64 kMaxKeyMillisecond = (qint64(1) << 42) - 1;
constexpr qint64 kSlotsPerMillisecond = qint64(1) << 20;

// user_version of a cache whose index may lack rows of messages cached before it existed.
constexpr int kIndexBuilding = 1;
constexpr int kIndexComplete = 2;

const QString kFieldFunction = QStringLiteral("korvi_search_field");

QStringList wordsOf(const QString& folded) {
    QStringList out;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool letter = i < folded.size() && folded.at(i).isLetterOrNumber();
        if (letter && start < 0) start = i;
        if (!letter && start >= 0) {
            out.append(folded.mid(start, i - start));
            start = -1;
        }
    }
    return out;
}

QString fieldAt(const Fields& f, int n) {
    switch (n) {
        case 0:
            return f.body;
        case 1:
            return f.files;
        case 2:
            return f.sender;
        default:
            return f.facets;
    }
}

// The fields of the message JSON the last call read: a trigger asks for four fields of one row.
struct LastRow {
    QByteArray json;
    std::optional<Fields> fields;
};

// korvi_search_field(json, n): field n of the cached message, folded; null when the message is
// not searchable. Lenient: a row that does not read back is simply not indexed.
void searchField(sqlite3_context* context, int argc, sqlite3_value** argv) {
    thread_local LastRow last;
    if (argc != 2 || sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    if (last.json.size() != bytes || std::memcmp(last.json.constData(), text, size_t(bytes)) != 0) {
        last.json = QByteArray(text, bytes);
        last.fields.reset();
        const auto object = json_utils::decodeObject(QString::fromUtf8(last.json),
                                                     QLatin1StringView("message"), nullptr);
        if (object) last.fields = fieldsOfJson(*object);
    }
    if (!last.fields) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray out = fieldAt(*last.fields, sqlite3_value_int(argv[1])).toUtf8();
    sqlite3_result_text64(context, out.constData(), sqlite3_uint64(out.size()), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
}

QString fieldsFrom(const QString& row) {
    return QStringLiteral("%1(%2, 0), %1(%2, 1), %1(%2, 2), %1(%2, 3)").arg(kFieldFunction, row);
}

// Index rows are keyed by time: the message's millisecond times 2^20 plus a count within it, so
// the newest matches come first without sorting every one. `ref` is the message's rowid. The
// millisecond is clamped (to about the year 2109 either way) so that no time from outside can
// overflow the key; messages clamped or without a time share their millisecond's 2^20 places.
QString baseOf(const QString& time) {
    return QStringLiteral("(max(min((%1) / 1000, %2), -%2) * %3)")
        .arg(time)
        .arg(kMaxKeyMillisecond)
        .arg(kSlotsPerMillisecond);
}

// Rows of the millisecond of `time`: between its base and the last of its places.
QString sameMillisecond(const QString& time) {
    const QString base = baseOf(time);
    return QStringLiteral("rowid between %1 and %1 + %2").arg(base).arg(kSlotsPerMillisecond - 1);
}

QString keyOf(const QString& time) {
    return QStringLiteral("coalesce((select max(rowid) from message_search where %1), %2 - 1) + 1")
        .arg(sameMillisecond(time), baseOf(time));
}

QString insertRow(const QString& time, const QString& json, const QString& ref) {
    return QStringLiteral(
               "insert into message_search (rowid, body, files, sender, facets, ref) "
               "select ") +
           keyOf(time) + QStringLiteral(", ") + fieldsFrom(json) + QStringLiteral(", ") + ref +
           QStringLiteral(" where ") + kFieldFunction +
           QStringLiteral("(%1, 3) is not null").arg(json);
}

QString deleteRow(const QString& time, const QString& ref) {
    return QStringLiteral("delete from message_search where %1 and ref = %2")
        .arg(sameMillisecond(time), ref);
}

QStringList indexStatements() {
    const QString insertNew = insertRow("new.sentAt", "new.json", "new.rowid") + u';';
    const QString deleteOld = deleteRow("old.sentAt", "old.rowid") + u';';
    return {
        // Folded text only (no copy of the content); `ref` is kept to find the message.
        QStringLiteral("create virtual table message_search using fts5(body, files, sender, "
                       "facets, ref unindexed, content = '', contentless_delete = 1, "
                       "contentless_unindexed = 1, tokenize = 'unicode61 remove_diacritics 0', "
                       "prefix = '2 3')"),
        QStringLiteral("create trigger messages_search_insert after insert on messages begin ") +
            insertNew + QStringLiteral(" end"),
        QStringLiteral("create trigger messages_search_update after update of json on messages "
                       "begin ") +
            deleteOld + u' ' + insertNew + QStringLiteral(" end"),
        QStringLiteral("create trigger messages_search_delete after delete on messages begin ") +
            deleteOld + QStringLiteral(" end"),
    };
}

int userVersion(SqlConnection& c) {
    const QList<SqlRow> rows = c.query(QStringLiteral("pragma user_version"));
    return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

void setUserVersion(SqlConnection& c, int version) {
    // A pragma takes no bound value; the number is ours.
    c.exec(QStringLiteral("pragma user_version = %1").arg(version));
}
}  // namespace

qint64 keyOfTime(qint64 sentAtMicros) {
    const qint64 ms = std::clamp(sentAtMicros / 1000, -kMaxKeyMillisecond, kMaxKeyMillisecond);
    return ms * kSlotsPerMillisecond;
}

// The fields read straight from the cached JSON: only what the index needs, none of the times,
// reactions or polls a whole MessageDto decodes. Reads as MessageDto::fromJson does.
std::optional<Fields> fieldsOfJson(const QJsonObject& json) {
    using namespace json_utils;
    const auto type =
        toEnum(json.value(QLatin1String("type")), ModelEnums::kMessageTypeCount, MessageType::Text);
    if (toBool(json.value(QLatin1String("isDeleted"))) || type == MessageType::System)
        return std::nullopt;
    QStringList names;
    const QJsonValue list = json.value(QLatin1String("attachments"));
    const QJsonValue single = json.value(QLatin1String("attachment"));
    if (list.isArray()) {
        for (const QJsonValue& a : list.toArray())
            if (a.isObject()) names.append(toStr(a.toObject().value(QLatin1String("fileName"))));
    } else if (single.isObject()) {
        names.append(toStr(single.toObject().value(QLatin1String("fileName"))));
    }
    QString body = toStr(json.value(QLatin1String("content")));
    const QJsonValue payload = json.value(QLatin1String("payload"));
    if (!names.isEmpty() && payload.isString() && !payload.toString().trimmed().isEmpty()) {
        const auto object = decodeObject(payload.toString(), QLatin1StringView("payload"), nullptr);
        const QJsonValue caption = object ? object->value(QLatin1String("caption")) : QJsonValue();
        if (caption.isString() && !caption.toString().isEmpty()) body += u'\n' + caption.toString();
    }
    Fields f;
    f.body = search_text::foldForSearch(body);
    f.files = search_text::foldForSearch(names.join(u'\n'));
    f.sender = search_text::foldForSearch(toStr(json.value(QLatin1String("senderName"))));
    f.facets = senderFacet(toStr(json.value(QLatin1String("senderId")))) + u' ' +
               conversationFacet(toStr(json.value(QLatin1String("conversationId"))));
    if (!names.isEmpty()) f.facets += u' ' + QString(kFileFacet);
    return f;
}

std::optional<Fields> fieldsOf(const MessageDto& m) {
    if (m.isDeleted || m.type == MessageType::System) return std::nullopt;
    Fields f;
    QString body = m.content;
    if (m.caption && !m.caption->isEmpty()) body += u'\n' + *m.caption;
    f.body = search_text::foldForSearch(body);
    QStringList names;
    for (const AttachmentDto& a : m.attachments) names.append(a.fileName);
    f.files = search_text::foldForSearch(names.join(u'\n'));
    f.sender = search_text::foldForSearch(m.senderName);
    f.facets = senderFacet(m.senderId) + u' ' + conversationFacet(m.conversationId);
    if (!m.attachments.isEmpty()) f.facets += u' ' + QString(kFileFacet);
    return f;
}

QString senderFacet(const QString& senderId) {
    return QStringLiteral("kvu") + QString::fromLatin1(senderId.toUtf8().toHex());
}

QString conversationFacet(const QString& conversationId) {
    return QStringLiteral("kvc") + QString::fromLatin1(conversationId.toUtf8().toHex());
}

QStringList queryTerms(const QString& query) {
    return wordsOf(search_text::foldForSearch(query));
}

QString matchExpression(const QStringList& terms, const QString& senderId,
                        const QString& conversationId, bool filesOnly) {
    QStringList parts;
    if (!terms.isEmpty()) {
        QStringList quoted;
        for (const QString& t : terms) quoted.append(u'"' + t + QStringLiteral("\"*"));
        parts.append(QStringLiteral("{body files sender} : (") + quoted.join(u' ') + u')');
    }
    if (!senderId.isEmpty())
        parts.append(QStringLiteral("facets : \"") + senderFacet(senderId) + u'"');
    if (!conversationId.isEmpty())
        parts.append(QStringLiteral("facets : \"") + conversationFacet(conversationId) + u'"');
    if (filesOnly) parts.append(QStringLiteral("facets : \"") + QString(kFileFacet) + u'"');
    return parts.join(QStringLiteral(" AND "));
}

bool matches(const Fields& fields, const QStringList& terms) {
    const QStringList words = wordsOf(fields.body) + wordsOf(fields.files) + wordsOf(fields.sender);
    for (const QString& term : terms) {
        bool found = false;
        for (const QString& w : words) {
            if (w.startsWith(term)) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

bool install(SqlConnection& c) {
    const int rc = sqlite3_create_function_v2(c.handle(), kFieldFunction.toUtf8().constData(), 2,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                              nullptr, searchField, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SqlError(rc, QStringLiteral("cannot register the search folding"));
    // "insert or replace" deletes the old row of an id: its index row must go with it.
    c.exec(QStringLiteral("pragma recursive_triggers = 1"));
    const bool present =
        !c.query(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = ?"),
                 {QStringLiteral("message_search")})
             .isEmpty();
    if (present) return userVersion(c) != kIndexComplete;
    bool building = false;
    c.transaction([&] {
        // Dropping the table can leave a shadow table behind, which would stop its creation.
        for (const char* shadow : {"data", "idx", "content", "docsize", "config"})
            c.exec(QStringLiteral("drop table if exists message_search_") + QLatin1String(shadow));
        for (const QString& sql : indexStatements()) c.exec(sql);
        building = !c.query(QStringLiteral("select 1 from messages limit 1")).isEmpty();
        setUserVersion(c, building ? kIndexBuilding : kIndexComplete);
    });
    return building;
}

std::optional<qint64> buildStep(SqlConnection& c, qint64 after, int limit) {
    std::optional<qint64> done;
    c.transaction([&] {
        const QList<SqlRow> rows =
            c.query(QStringLiteral(
                        "select rowid, sentAt, json from messages where rowid > ? order by rowid "
                        "limit ?"),
                    {after, limit});
        if (rows.isEmpty()) {
            setUserVersion(c, kIndexComplete);
            return;
        }
        // One row a statement: each key counts the rows of its millisecond indexed before it.
        const QString indexed = QStringLiteral("select 1 from message_search where ") +
                                sameMillisecond("?1") + QStringLiteral(" and ref = ?2");
        const QString insert = insertRow("?1", "?2", "?3");
        for (const SqlRow& row : rows) {
            // A row written since the index came is indexed already.
            if (!c.query(indexed, {row.value(1), row.value(0)}).isEmpty()) continue;
            c.exec(insert, {row.value(1), row.value(2), row.value(0)});
        }
        done = rows.last().value(0).toLongLong();
    });
    return done;
}

}  // namespace message_search_index
