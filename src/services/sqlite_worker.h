#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;
class QThread;

// A failed SQL step, with the engine's result code (SQLITE_NOTADB for a wrong key ...).
class SqlError : public std::runtime_error {
public:
    SqlError(int code, const QString& message)
        : std::runtime_error(message.toStdString()), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

using SqlRow = QVariantList;

// One SQLite connection, used only on its database's worker thread. Values are always bound,
// never spliced into the SQL text. Prepared statements are kept for reuse.
class SqlConnection {
public:
    explicit SqlConnection(sqlite3* handle) : m_db(handle) {}
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    void exec(const QString& sql, const QVariantList& args = {});
    QList<SqlRow> query(const QString& sql, const QVariantList& args = {});
    // Runs `body` inside one transaction; an exception rolls it back and is rethrown.
    void transaction(const std::function<void()>& body);
    void closeStatements();
    sqlite3* handle() const { return m_db; }

private:
    sqlite3_stmt* prepared(const QString& sql, const QVariantList& args);

    sqlite3* m_db;
    QHash<QString, sqlite3_stmt*> m_statements;
};

namespace sqlite_detail {
template <typename R>
using Stored = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

// The outcome of a job, carried through the future so that errors survive the thread hop.
template <typename R>
struct Outcome {
    std::optional<Stored<R>> value;
    std::exception_ptr error;
};

template <typename R, typename F>
Outcome<R> capture(F& fn) {
    Outcome<R> out;
    try {
        if constexpr (std::is_void_v<R>) {
            fn();
            out.value.emplace();
        } else {
            out.value.emplace(fn());
        }
    } catch (...) {
        out.error = std::current_exception();
    }
    return out;
}

void startPoolJob(std::function<void()> job);

template <typename R>
R unwrap(Outcome<R> outcome) {
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<R>) return std::move(*outcome.value);
}
}  // namespace sqlite_detail

// Runs a function on Qt's thread pool (small file work that must not block the caller's loop).
template <typename R>
QCoro::Task<R> runOffThread(std::function<R()> fn);

// One database: a worker thread owning the connection. Jobs run there one after another in the
// order posted; the caller awaits them without blocking its own thread.
class SqliteDatabase {
public:
    using Job = std::function<void(SqlConnection&)>;

    ~SqliteDatabase();

    // Opens (creating when missing) the file on a new worker and runs `setup` there, in order,
    // then `prepare`, before anything else. Fails with the engine's error or `prepare`'s.
    static QCoro::Task<std::shared_ptr<SqliteDatabase>> open(QString path, QStringList setup,
                                                             Job prepare = {});

    template <typename R>
    QCoro::Task<R> run(std::function<R(SqlConnection&)> job) {
        auto promise = std::make_shared<QPromise<sqlite_detail::Outcome<R>>>();
        QFuture<sqlite_detail::Outcome<R>> future = promise->future();
        promise->start();
        post([promise, job = std::move(job)](SqlConnection* connection) mutable {
            auto call = [&]() -> R {
                if (!connection) throw SqlError(21, QStringLiteral("database is closed"));
                return job(*connection);
            };
            promise->addResult(sqlite_detail::capture<R>(call));
            promise->finish();
        });
        sqlite_detail::Outcome<R> outcome = co_await future;
        co_return sqlite_detail::unwrap<R>(std::move(outcome));
    }

    QCoro::Task<void> execute(QString sql, QVariantList args = {});
    QCoro::Task<QList<SqlRow>> select(QString sql, QVariantList args = {});
    // Closes the connection after the jobs already posted and ends the worker.
    QCoro::Task<void> close();
    QString path() const { return m_path; }

private:
    class Worker;
    SqliteDatabase() = default;
    void post(std::function<void(SqlConnection*)> job);
    void stopThread();

    QString m_path;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;
    bool m_closed = false;
};

template <typename R>
QCoro::Task<R> runOffThread(std::function<R()> fn) {
    QFuture<sqlite_detail::Outcome<R>> future = [](std::function<R()> f) {
        auto promise = std::make_shared<QPromise<sqlite_detail::Outcome<R>>>();
        auto fut = promise->future();
        promise->start();
        sqlite_detail::startPoolJob([promise, f = std::move(f)]() mutable {
            promise->addResult(sqlite_detail::capture<R>(f));
            promise->finish();
        });
        return fut;
    }(std::move(fn));
    sqlite_detail::Outcome<R> outcome = co_await future;
    co_return sqlite_detail::unwrap<R>(std::move(outcome));
}
