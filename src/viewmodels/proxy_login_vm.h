#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "services/proxy_auth.h"

// The question a proxy's demand for credentials puts to the user: which proxy, whether the last
// answer was refused, and the answer (or a refusal to give one). One question at a time; others
// wait their turn.
class ProxyLoginVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString proxyName READ proxyName NOTIFY changed)
    Q_PROPERTY(bool rejected READ rejected NOTIFY changed)

public:
    // Becomes the prompter of `auth`.
    explicit ProxyLoginVM(ProxyAuth& auth, QObject* parent = nullptr);
    ~ProxyLoginVM() override;

    bool shown() const { return m_current != nullptr; }
    QString proxyName() const { return m_proxyName; }
    bool rejected() const { return m_rejected; }

    Q_INVOKABLE void submit(const QString& user, const QString& password);
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void changed();

private:
    using Answer = std::optional<ProxyCredentials>;
    QCoro::Task<Answer> ask(QString proxyName, bool rejected);
    void answer(Answer answer);

    ProxyAuth& m_auth;
    std::shared_ptr<SharedFlight<Answer>> m_current;
    QString m_proxyName;
    bool m_rejected = false;
};
