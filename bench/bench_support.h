#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QList>
#include <QThread>
#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

// Driving coroutines and waits from the benchmark's plain code.
namespace bench {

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

// Runs the event loop until the condition holds; false when the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!condition()) QThread::usleep(200);
    }
    return true;
}

template <typename T>
T percentile(QList<T> values, double q) {
    if (values.isEmpty()) return T{};
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(q * values.size())));
}

}  // namespace bench
