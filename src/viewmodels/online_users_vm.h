#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class ApiService;
class SignalRService;

// Who is online now, for the whole application: reloaded whenever the hub connection comes up,
// kept current from the hub's presence events in between.
class OnlineUsersVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList onlineUserIds READ onlineUserIdList NOTIFY stateChanged)

public:
    OnlineUsersVM(ApiService& api, SignalRService& hub, QObject* parent = nullptr);
    ~OnlineUsersVM() override;

    const QSet<QString>& state() const { return m_online; }
    Q_INVOKABLE bool isOnline(const QString& userId) const { return m_online.contains(userId); }
    QStringList onlineUserIdList() const;

    // Replaces the set with the server's; a failure is logged and keeps it.
    QCoro::Task<void> load();

Q_SIGNALS:
    void stateChanged();

private:
    void publish(QSet<QString> next);

    ApiService& m_api;
    QSet<QString> m_online;
    QList<QMetaObject::Connection> m_subscriptions;
};
