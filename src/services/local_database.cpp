#include "services/local_database.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include "platform/secure_store.h"
#include "services/message_search_index.h"
#include "services/session.h"
#include "utils/log_categories.h"

namespace {
constexpr int kAttempts = 2;

bool isHexKey(const QString& key) {
    if (key.size() != 64) return false;
    for (QChar c : key) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    }
    return true;
}

QStringList setupStatements(const QString& key) {
    // The key is hex digits only (checked by the caller), so it needs no escaping.
    return {QStringLiteral("pragma cipher"), QStringLiteral("pragma cipher = 'chacha20'"),
            QStringLiteral("pragma kdf_iter = 1"), QStringLiteral("pragma key = '") + key + u'\'',
            QStringLiteral("pragma journal_mode = wal")};
}

// Answers whether the search index still lacks rows cached before it existed.
bool createSchemaAndProbe(SqlConnection& c) {
    const QList<SqlRow> tables =
        c.query(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = ?"),
                {QStringLiteral("conversations")});
    if (tables.isEmpty()) {
        c.transaction([&] {
            c.exec(
                QStringLiteral("create table conversations (id text not null primary key, "
                               "position integer not null, json text not null)"));
            c.exec(
                QStringLiteral("create table messages (id text not null primary key, "
                               "conversationId text not null, sentAt integer not null, "
                               "json text not null)"));
            c.exec(
                QStringLiteral("create index IX_messages_conversationId_sentAt on messages "
                               "(conversationId, sentAt)"));
        });
    }
    c.query(QStringLiteral("select 1"));
    return message_search_index::install(c);
}
}  // namespace

LocalDatabase::LocalDatabase(AppSession& session, SecureStore& secure, QString folder,
                             QObject* parent)
    : QObject(parent), m_session(session), m_secure(secure), m_folder(std::move(folder)) {}

LocalDatabase::~LocalDatabase() = default;

bool LocalDatabase::isPlainName(const QString& userId) {
    if (userId.isEmpty() || userId == u"." || userId == u"..") return false;
    for (QChar c : userId) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

std::optional<QString> LocalDatabase::pathFor(const QString& userId) const {
    if (!isPlainName(userId)) return std::nullopt;
    return QDir(m_folder).filePath(QStringLiteral("cache_") + userId + QStringLiteral(".db"));
}

QString LocalDatabase::newKey() {
    QString key;
    key.reserve(64);
    for (int i = 0; i < 32; ++i) {
        const quint32 byte = QRandomGenerator::system()->bounded(256u);
        key += QString::number(byte, 16).rightJustified(2, u'0');
    }
    return key;
}

QCoro::Task<LocalDatabase::Handle> LocalDatabase::current() {
    const QString userId = m_session.userId();
    if (userId.isEmpty()) co_return Handle{};
    // A cache that could not open for want of a key store opens once the store answers again.
    const bool storeBack = m_waitingForStore && m_secure.isAvailable();
    if (m_slotUser != userId || !m_slot || storeBack) {
        m_waitingForStore = false;
        auto previous = m_slot;
        m_slot = std::make_shared<Flight>();
        m_slotUser = userId;
        openFor(QPointer(this), userId, previous, m_slot);
    }
    auto flight = m_slot;
    co_return co_await Flight::wait(flight);
}

QCoro::Task<void> LocalDatabase::openFor(QPointer<LocalDatabase> self, QString userId,
                                         std::shared_ptr<Flight> previous,
                                         std::shared_ptr<Flight> flight) {
    if (previous) {
        Handle old = co_await Flight::wait(previous);
        if (old) {
            try {
                co_await old->close();
            } catch (const std::exception& e) {
                qCWarning(lcLocalDatabase) << "Close error" << e.what();
            }
        }
    }
    Handle db;
    if (self) {
        if (const auto path = self->pathFor(userId)) db = co_await self->tryOpen(userId, *path);
    }
    flight->finish(db);
}

QCoro::Task<LocalDatabase::Handle> LocalDatabase::tryOpen(QString userId, QString path) {
    QPointer self(this);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Handle db;
        QString failure;
        try {
            const std::optional<QString> maybeKey = co_await keyFor(userId);
            if (!maybeKey) {
                // Nothing is wrong with the files: keep them for when the store is back.
                qCWarning(lcLocalDatabase) << "No key store, the cache stays closed";
                if (self) self->m_waitingForStore = true;
                co_return Handle{};
            }
            const QString key = *maybeKey;
            // g++ 12: temporaries inside a co_await expression are built as locals first.
            const QStringList setup = setupStatements(key);
            // The schema is checked in the same job as the opening: no trip back to this thread
            // in between, which at start is busy building the window.
            auto building = std::make_shared<bool>(false);
            SqliteDatabase::Job prepare = [building](SqlConnection& c) {
                *building = createSchemaAndProbe(c);
            };
            db = co_await SqliteDatabase::open(path, setup, std::move(prepare));
            if (*building && self) self->buildSearchIndex(db);
            co_return db;
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        qCWarning(lcLocalDatabase) << "Open error, recreating the cache" << failure;
        if (db) {
            try {
                co_await db->close();
            } catch (const std::exception&) {
            }
        }
        if (!self) co_return Handle{};
        co_await deleteFiles(path);
        if (!self) co_return Handle{};
        const QString entry = keyEntry(userId);
        co_await m_secure.remove(entry);
        if (!self) co_return Handle{};
    }
    co_return Handle{};
}

QCoro::Task<void> LocalDatabase::buildSearchIndex(Handle db) {
    QPointer self(this);
    m_indexBuilding = true;
    Q_EMIT searchIndexBuildingChanged();
    qint64 after = 0;
    // One chunk a job, so the other statements of the start wait for a chunk at most.
    while (self) {
        std::optional<qint64> next;
        try {
            std::function<std::optional<qint64>(SqlConnection&)> step = [after](SqlConnection& c) {
                return message_search_index::buildStep(c, after, message_search_index::kBuildChunk);
            };
            next = co_await db->run<std::optional<qint64>>(std::move(step));
        } catch (const std::exception& e) {
            // Closed (another user, sign-out) or failed: the next open starts it again.
            qCWarning(lcLocalDatabase) << "Search index error" << e.what();
            break;
        }
        if (!next) break;
        after = *next;
    }
    if (!self) co_return;
    m_indexBuilding = false;
    Q_EMIT searchIndexBuildingChanged();
}

QCoro::Task<std::optional<QString>> LocalDatabase::keyFor(QString userId) {
    const QString entry = keyEntry(userId);
    const std::optional<QString> stored = co_await m_secure.read(entry);
    // An unreadable store may still hold the key: a new one would orphan the files.
    if (!stored && !m_secure.isAvailable()) co_return std::nullopt;
    // A key that is not ours (edited by hand) is replaced rather than put into a statement.
    if (stored && isHexKey(*stored)) co_return *stored;
    const QString key = newKey();
    const bool kept = co_await m_secure.write(entry, key);
    if (!kept) co_return std::nullopt;
    co_return key;
}

QCoro::Task<void> LocalDatabase::deleteFiles(QString path) {
    std::function<bool()> removeAll = [path] {
        bool all = true;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            const QString file = path + QLatin1String(suffix);
            if (QFile::exists(file) && !QFile::remove(file)) all = false;
        }
        return all;
    };
    const bool ok = co_await runOffThread<bool>(std::move(removeAll));
    if (!ok)
        qCWarning(lcLocalDatabase) << "Delete error"
                                   << "a cache file stayed";
}

QCoro::Task<bool> LocalDatabase::hasCache() {
    QPointer self(this);
    try {
        Handle db = co_await current();
        if (!db) co_return false;
        const QString sql = QStringLiteral("select 1 from conversations limit 1");
        const QVariantList args;
        const QList<SqlRow> rows = co_await db->select(sql, args);
        co_return !rows.isEmpty();
    } catch (const std::exception& e) {
        qCWarning(lcLocalDatabase) << "Read error" << e.what();
    }
    co_return false;
}

QCoro::Task<void> LocalDatabase::deleteForUser(QString userId) {
    if (userId.isEmpty()) co_return;
    QPointer self(this);
    if (userId == m_slotUser && m_slot) {
        auto flight = m_slot;
        m_slot.reset();
        m_slotUser.clear();
        Handle db = co_await Flight::wait(flight);
        if (db) {
            try {
                co_await db->close();
            } catch (const std::exception& e) {
                qCWarning(lcLocalDatabase) << "Close error" << e.what();
            }
        }
        if (!self) co_return;
    }
    if (const auto path = pathFor(userId)) co_await deleteFiles(*path);
    if (!self) co_return;
    const QString entry = keyEntry(userId);
    if (!co_await m_secure.remove(entry))
        qCWarning(lcLocalDatabase) << "Delete error"
                                   << "the cache key stayed";
}
