#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <exception>
#include <functional>
#include <optional>
#include <ostream>

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace korvi::test {

// Runs a coroutine to completion on a nested event loop, rethrowing what it throws.
// (QCoro's own waitFor loses exceptions and then waits for ever.)
template <typename T>
T await(QCoro::Task<T>&& task) {
    QEventLoop loop;
    bool running = true;
    std::optional<T> result;
    std::exception_ptr error;
    [](QCoro::Task<T> t, QEventLoop& loop, bool& running, std::optional<T>& result,
       std::exception_ptr& error) -> QCoro::Task<void> {
        try {
            result.emplace(co_await std::move(t));
        } catch (...) {
            error = std::current_exception();
        }
        running = false;
        loop.quit();
    }(std::move(task), loop, running, result, error);
    if (running) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<void>&& task) {
    QEventLoop loop;
    bool running = true;
    std::exception_ptr error;
    [](QCoro::Task<void> t, QEventLoop& loop, bool& running,
       std::exception_ptr& error) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            error = std::current_exception();
        }
        running = false;
        loop.quit();
    }(std::move(task), loop, running, error);
    if (running) loop.exec();
    if (error) std::rethrow_exception(error);
}

// Spins the event loop until the condition holds or the time is up; true when it holds.
// The deadline only ends a wait for something that is not coming: generous, so that a loaded
// machine or the sanitizers never fail a test that is merely slow.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

}  // namespace korvi::test
