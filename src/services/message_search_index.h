#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/message_dto.h"

class SqlConnection;

// The full-text index of every cached message (FTS5, in the cache's own database). It holds the
// folded text only (search_text's folding: accents, "đ", case), keyed by the message's time and
// pointing at its row, and triggers on `messages` keep it in step with every write: saves, edits,
// deletions, pruning and removed conversations. Deleted and system messages are not indexed.
namespace message_search_index {

// The folded, indexed fields of one message; nothing for a message that is not searchable.
struct Fields {
    QString body;    // text and caption
    QString files;   // attachment file names
    QString sender;  // sender's name
    QString facets;  // filter tokens: the sender's and conversation's ids, whether it has files
    bool operator==(const Fields&) const = default;
};
std::optional<Fields> fieldsOf(const MessageDto& message);
// The same from a message's JSON as the cache holds it, without decoding the whole message.
std::optional<Fields> fieldsOfJson(const QJsonObject& json);

// The filter tokens of the facets column.
QString senderFacet(const QString& senderId);
QString conversationFacet(const QString& conversationId);
inline constexpr QLatin1StringView kFileFacet{"kvfile"};

// The folded query split into words as the index splits text (letters and digits).
QStringList queryTerms(const QString& query);

// The FTS5 expression for the terms (each quoted, matched as a word prefix in the text, file
// name or sender columns) and the facets. The terms hold letters and digits only, and the facets
// hex digits, so no user text can become query syntax. Empty when there is nothing to match.
QString matchExpression(const QStringList& terms, const QString& senderId,
                        const QString& conversationId, bool filesOnly);

// True when the fields hold every term as a word prefix: the index's rule, for messages held in
// memory only (older pages, the outbox).
bool matches(const Fields& fields, const QStringList& terms);

// Once per connection, before any write: registers the folding function the triggers use and
// lets REPLACE fire the delete trigger. Then creates the index on a new cache, or adds it to an
// older one (its rows are filled by `buildStep`). Answers whether rows still wait to be indexed.
bool install(SqlConnection& c);

// Indexes up to `limit` message rows after rowid `after`, in one transaction; answers the last
// rowid done, or nothing when every row is indexed (the index is then marked complete).
std::optional<qint64> buildStep(SqlConnection& c, qint64 after, int limit);

inline constexpr int kBuildChunk = 2000;

// The first index key of a time (microseconds since the epoch): a date range is a key range.
qint64 keyOfTime(qint64 sentAtMicros);

}  // namespace message_search_index
