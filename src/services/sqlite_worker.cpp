#include "services/sqlite_worker.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

namespace {
QString errorText(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

void bind(sqlite3* db, sqlite3_stmt* statement, int index, const QVariant& value) {
    int rc = SQLITE_OK;
    switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(statement, index);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
            rc = sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(statement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(statement, index, bytes.constData(),
                                     static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            if (value.isNull()) {
                rc = sqlite3_bind_null(statement, index);
                break;
            }
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(statement, index, text.constData(),
                                     static_cast<sqlite3_uint64>(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        }
    }
    if (rc != SQLITE_OK) throw SqlError(rc, errorText(db));
}

QVariant column(sqlite3_stmt* statement, int index) {
    switch (sqlite3_column_type(statement, index)) {
        case SQLITE_INTEGER:
            return QVariant::fromValue<qint64>(sqlite3_column_int64(statement, index));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, index);
        case SQLITE_TEXT:
            return QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, index)),
                sqlite3_column_bytes(statement, index));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, index)),
                              sqlite3_column_bytes(statement, index));
        default:
            return {};
    }
}

// Resets a statement when leaving scope so that it can be reused and holds no lock.
struct StatementReset {
    sqlite3_stmt* statement;
    ~StatementReset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};
}  // namespace

void sqlite_detail::startPoolJob(std::function<void()> job) {
    QThreadPool::globalInstance()->start(std::move(job));
}

SqlConnection::~SqlConnection() {
    closeStatements();
}

void SqlConnection::closeStatements() {
    for (sqlite3_stmt* statement : std::as_const(m_statements)) sqlite3_finalize(statement);
    m_statements.clear();
}

sqlite3_stmt* SqlConnection::prepared(const QString& sql, const QVariantList& args) {
    sqlite3_stmt* statement = m_statements.value(sql);
    if (!statement) {
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v3(m_db, text.constData(), int(text.size()),
                                          SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (rc != SQLITE_OK) throw SqlError(rc, errorText(m_db));
        if (!statement) throw SqlError(SQLITE_MISUSE, QStringLiteral("empty statement"));
        m_statements.insert(sql, statement);
    }
    if (sqlite3_bind_parameter_count(statement) != args.size())
        throw SqlError(SQLITE_RANGE, QStringLiteral("wrong number of bound values"));
    for (int i = 0; i < args.size(); ++i) bind(m_db, statement, i + 1, args.at(i));
    return statement;
}

void SqlConnection::exec(const QString& sql, const QVariantList& args) {
    query(sql, args);
}

QList<SqlRow> SqlConnection::query(const QString& sql, const QVariantList& args) {
    sqlite3_stmt* statement = prepared(sql, args);
    StatementReset reset{statement};
    QList<SqlRow> rows;
    const int columns = sqlite3_column_count(statement);
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) throw SqlError(rc, errorText(m_db));
        SqlRow row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) row.append(column(statement, c));
        rows.append(std::move(row));
    }
    return rows;
}

void SqlConnection::transaction(const std::function<void()>& body) {
    exec(QStringLiteral("begin immediate"));
    try {
        body();
        exec(QStringLiteral("commit"));
    } catch (...) {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
        throw;
    }
}

// Lives on the database's thread and owns the connection there.
class SqliteDatabase::Worker : public QObject {
public:
    std::unique_ptr<SqlConnection> connection;

    void closeConnection() {
        if (!connection) return;
        sqlite3* handle = connection->handle();
        connection.reset();
        const int rc = sqlite3_close(handle);
        if (rc != SQLITE_OK) {
            const QString message = errorText(handle);
            sqlite3_close_v2(handle);
            throw SqlError(rc, message);
        }
    }
};

SqliteDatabase::~SqliteDatabase() {
    if (!m_thread) return;
    // Not closed by its owner (process end): close on the worker, then let the thread go.
    post([worker = m_worker](SqlConnection*) {
        try {
            worker->closeConnection();
        } catch (...) {
        }
    });
    stopThread();
}

void SqliteDatabase::stopThread() {
    // Let the jobs posted so far finish (they fail quickly once the connection is closed), so
    // that no caller is left waiting for a job the stopped thread would never run.
    QMetaObject::invokeMethod(
        m_worker, [] {}, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();  // the close job ran already; nothing is left to wait for
    delete m_worker;
    delete m_thread;
    m_worker = nullptr;
    m_thread = nullptr;
}

void SqliteDatabase::post(std::function<void(SqlConnection*)> job) {
    if (!m_worker) {
        job(nullptr);
        return;
    }
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, job = std::move(job)] { job(worker->connection.get()); },
        Qt::QueuedConnection);
}

QCoro::Task<std::shared_ptr<SqliteDatabase>> SqliteDatabase::open(QString path, QStringList setup,
                                                                  Job prepare) {
    std::shared_ptr<SqliteDatabase> db(new SqliteDatabase);
    db->m_path = path;
    db->m_thread = new QThread;
    db->m_thread->setObjectName(QStringLiteral("sqlite"));
    db->m_worker = new Worker;
    db->m_worker->moveToThread(db->m_thread);
    db->m_thread->start();
    Worker* worker = db->m_worker;
    auto promise = std::make_shared<QPromise<sqlite_detail::Outcome<void>>>();
    QFuture<sqlite_detail::Outcome<void>> future = promise->future();
    promise->start();
    db->post([promise, worker, path, setup, prepare = std::move(prepare)](SqlConnection*) {
        auto openIt = [&] {
            sqlite3* handle = nullptr;
            QDir().mkpath(QFileInfo(path).absolutePath());
            const QByteArray file = path.toUtf8();
            const int rc = sqlite3_open_v2(
                file.constData(), &handle,
                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
            if (rc != SQLITE_OK) {
                const QString message = handle ? errorText(handle) : QString();
                sqlite3_close_v2(handle);
                throw SqlError(rc, message);
            }
            worker->connection = std::make_unique<SqlConnection>(handle);
            for (const QString& statement : setup) {
                const QList<SqlRow> rows = worker->connection->query(statement);
                // "pragma cipher" answers nothing when the engine has no encryption.
                if (statement == QLatin1String("pragma cipher") && rows.isEmpty())
                    throw SqlError(SQLITE_ERROR, QStringLiteral("SQLite build without encryption"));
            }
            if (prepare) prepare(*worker->connection);
        };
        auto outcome = sqlite_detail::capture<void>(openIt);
        if (outcome.error) {
            try {
                worker->closeConnection();
            } catch (...) {
            }
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    sqlite_detail::Outcome<void> outcome = co_await future;
    if (outcome.error) {
        db->m_closed = true;
        db->stopThread();
        std::rethrow_exception(outcome.error);
    }
    co_return db;
}

QCoro::Task<void> SqliteDatabase::execute(QString sql, QVariantList args) {
    return run<void>([sql, args](SqlConnection& c) { c.exec(sql, args); });
}

QCoro::Task<QList<SqlRow>> SqliteDatabase::select(QString sql, QVariantList args) {
    return run<QList<SqlRow>>([sql, args](SqlConnection& c) { return c.query(sql, args); });
}

QCoro::Task<void> SqliteDatabase::close() {
    if (m_closed || !m_thread) co_return;
    m_closed = true;
    Worker* worker = m_worker;
    std::exception_ptr error;
    try {
        std::function<void(SqlConnection&)> job = [worker](SqlConnection&) {
            worker->closeConnection();
        };
        co_await run<void>(std::move(job));
    } catch (...) {
        error = std::current_exception();
    }
    stopThread();
    if (error) std::rethrow_exception(error);
}
