#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <exception>
#include <memory>

class SharedFlightSignal : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void finished();
};

// One pending result awaited by many callers (the token refresh, the opening of a database):
// the first caller starts the work, every caller gets the same result or the same error.
template <typename T>
class SharedFlight {
public:
    bool done() const { return m_done; }

    void finish(T result) {
        m_result = std::move(result);
        m_done = true;
        Q_EMIT m_signal.finished();
    }
    void fail(std::exception_ptr error) {
        m_error = std::move(error);
        m_done = true;
        Q_EMIT m_signal.finished();
    }

    // Keep the flight alive across the wait by calling through a shared_ptr.
    static QCoro::Task<T> wait(std::shared_ptr<SharedFlight> flight) {
        if (!flight->m_done) co_await qCoro(&flight->m_signal, &SharedFlightSignal::finished);
        if (flight->m_error) std::rethrow_exception(flight->m_error);
        T copy = flight->m_result;  // g++ 12 would move the stored result out to the first caller
        co_return copy;
    }

private:
    SharedFlightSignal m_signal;
    T m_result{};
    std::exception_ptr m_error;
    bool m_done = false;
};
