// A conversation's library: its pictures and videos, its files and the links written in its
// texts, newest first, narrowed by sender, time, file type and text, paged by time.
#include <QJsonArray>
#include <QRegularExpression>

#include "json_views.h"
#include "server_state.h"
#include "storage_store.h"

namespace devserver {

namespace {

constexpr int kDefaultPageSize = 50;
constexpr int kMaxPageSize = 200;

enum class Kind { Media, File, Link };

// One library entry: a link of a text message, or one attachment of a message (an album gives
// one entry per picture).
struct Entry {
    const Message* message = nullptr;
    const Attachment* attachment = nullptr;
    QString url;
};

struct LibraryQuery {
    Kind kind = Kind::Media;
    QString senderId;
    std::optional<QDateTime> from, to, before;
    QString fileType;
    QString text;
};

// The type names of the filter; the storage categories spell one of them differently.
QString fileTypeOf(const Attachment& a) {
    const QString category = fileCategory(a.contentType, a.fileName, false);
    if (category == u"powerPoint") return QStringLiteral("powerpoint");
    if (category == u"audio") return QStringLiteral("other");
    return category;
}

QStringList linksIn(const QString& text) {
    static const QRegularExpression link(QStringLiteral("https?://[^\\s<>\"]+"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const QString url = it.next().captured();
        if (!out.contains(url)) out << url;
    }
    return out;
}

LibraryQuery readQuery(const HttpRequest& request) {
    auto value = [&](const char* key) {
        return request.query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    LibraryQuery q;
    const QString kind = value("kind");
    if (kind == u"media")
        q.kind = Kind::Media;
    else if (kind == u"file")
        q.kind = Kind::File;
    else if (kind == u"link")
        q.kind = Kind::Link;
    else
        throw HttpError{400, QStringLiteral("Query 'kind' must be media, file or link")};
    q.senderId = value("senderId");
    q.from = timeQuery(request, "from");
    q.to = timeQuery(request, "to");
    q.before = timeQuery(request, "before");
    q.fileType = value("fileType");
    if (!q.fileType.isEmpty()) {
        static const QStringList media = {"image", "video"};
        static const QStringList files = {"pdf", "word", "excel", "powerpoint", "archive", "other"};
        const QStringList& allowed = q.kind == Kind::Media ? media : files;
        if (q.kind == Kind::Link || !allowed.contains(q.fileType))
            throw HttpError{
                400, QStringLiteral("Unknown file type '%1' for kind '%2'").arg(q.fileType, kind)};
    }
    q.text = value("q").trimmed();
    return q;
}

bool inRange(const Message& m, const LibraryQuery& q) {
    if (m.isDeleted || m.type == kSystem) return false;
    if (!q.senderId.isEmpty() && m.senderId != q.senderId) return false;
    if (q.from && m.sentAt < *q.from) return false;
    if (q.to && m.sentAt >= *q.to) return false;
    return !q.before || m.sentAt < *q.before;
}

QList<Entry> entriesOf(const Message& m, const LibraryQuery& q) {
    QList<Entry> out;
    if (!inRange(m, q)) return out;
    if (q.kind == Kind::Link) {
        if (m.type != kText || !m.attachments.isEmpty()) return out;
        for (const QString& url : linksIn(m.content))
            if (q.text.isEmpty() || url.contains(q.text, Qt::CaseInsensitive))
                out.append(Entry{&m, nullptr, url});
        return out;
    }
    for (const Attachment& a : m.attachments) {
        const QString type = fileTypeOf(a);
        // Voice notes are never library items; a video may carry its length too.
        if (a.durationMs && type != u"video") continue;
        const bool media = type == u"image" || type == u"video";
        if (media != (q.kind == Kind::Media)) continue;
        if (!q.fileType.isEmpty() && type != q.fileType) continue;
        if (!q.text.isEmpty() && !a.fileName.contains(q.text, Qt::CaseInsensitive)) continue;
        out.append(Entry{&m, &a, {}});
    }
    return out;
}

QJsonObject entryJson(const Store& store, const Entry& e, const QString& viewerId,
                      const QString& base) {
    QJsonObject o = messageJson(store, *e.message, viewerId, base);
    if (e.attachment) {
        const QJsonObject a = attachmentJson(*e.attachment, base);
        o.insert("attachment", a);
        o.insert("attachments", QJsonArray{a});
    } else {
        o.insert("url", e.url);
    }
    return o;
}

}  // namespace

void registerLibraryRoutes(ServerState& state) {
    state.router.get(
        "api/conversations/{id}/library", Access::User,
        [&state](const HttpRequest& request, const QString& userId) {
            const Conversation& c = memberConversation(state, request.param("id"), userId);
            const LibraryQuery q = readQuery(request);
            const int pageSize =
                intQuery(request, "pageSize", 1, kMaxPageSize).value_or(kDefaultPageSize);
            const std::deque<Message>& messages = state.store.messages(c.id);
            // A page ends after a whole message, so that paging by time never splits an album.
            QJsonArray items;
            bool hasMore = false;
            for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
                const QList<Entry> entries = entriesOf(*it, q);
                if (entries.isEmpty()) continue;
                if (items.size() >= pageSize) {
                    hasMore = true;
                    break;
                }
                for (const Entry& e : entries)
                    items.append(entryJson(state.store, e, userId, state.baseUrl));
            }
            return jsonResponse(QJsonObject{{"items", items}, {"hasMore", hasMore}});
        });
}

}  // namespace devserver
