#include "viewmodels/proxy_login_vm.h"

#include <QPointer>

ProxyLoginVM::ProxyLoginVM(ProxyAuth& auth, QObject* parent) : QObject(parent), m_auth(auth) {
    m_auth.setPrompter([self = QPointer<ProxyLoginVM>(this)](QString name, bool rejected) {
        return self ? self->ask(std::move(name), rejected)
                    : []() -> QCoro::Task<Answer> { co_return std::nullopt; }();
    });
}

ProxyLoginVM::~ProxyLoginVM() {
    m_auth.setPrompter({});
    if (auto current = std::exchange(m_current, nullptr)) current->finish(std::nullopt);
}

QCoro::Task<ProxyLoginVM::Answer> ProxyLoginVM::ask(QString proxyName, bool rejected) {
    QPointer<ProxyLoginVM> self(this);
    // Another proxy's question is on screen: this one follows it.
    while (m_current) {
        auto waiting = SharedFlight<Answer>::wait(m_current);
        co_await std::move(waiting);
        if (!self) co_return std::nullopt;
    }
    auto flight = std::make_shared<SharedFlight<Answer>>();
    m_current = flight;
    m_proxyName = proxyName;
    m_rejected = rejected;
    Q_EMIT changed();
    auto waiting = SharedFlight<Answer>::wait(flight);
    Answer result = co_await std::move(waiting);
    co_return result;
}

void ProxyLoginVM::answer(Answer answer) {
    auto current = std::exchange(m_current, nullptr);
    if (!current) return;
    Q_EMIT changed();
    current->finish(std::move(answer));
}

void ProxyLoginVM::submit(const QString& user, const QString& password) {
    if (user.trimmed().isEmpty()) return;
    answer(ProxyCredentials{user.trimmed(), password});
}

void ProxyLoginVM::cancel() {
    answer(std::nullopt);
}
