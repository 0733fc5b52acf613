#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "http_front.h"
#include "hub_protocol.h"

class QWebSocketServer;

namespace devserver {

struct ServerState;
struct Conversation;
struct Message;

// A hub method refused the call on purpose; the client sees it as a HubException.
struct HubRefusal {
    QString message;
};
// The arguments do not fit the method; the client sees a binding failure.
struct HubBindingFailure {
    QString detail;
};

class Hub;

// One invocation being handled, with typed access to its arguments.
struct HubCall {
    ServerState& state;
    Hub& hub;
    HubConnection* caller;
    QString userId;
    QString method;
    QJsonArray args;

    QString text(int index) const;        // a JSON string
    QJsonObject object(int index) const;  // a JSON object
    QJsonArray array(int index) const;    // a JSON array
    [[noreturn]] static void refuse(const QString& message) { throw HubRefusal{message}; }
};

class Hub : public QObject {
    Q_OBJECT
public:
    // A method returns its result (nullopt for none) or throws HubRefusal / HubBindingFailure.
    using Method = std::function<std::optional<QJsonValue>(HubCall&)>;

    Hub(ServerState& state, HubConnection::Timing timing, QObject* parent = nullptr);
    ~Hub() override;

    void handleUpgrade(const HttpRequest& head, QTcpSocket* socket);
    void addMethod(const QString& name, int argumentCount, Method method);

    // Events to every connection of the users; `except` is left out.
    void send(const QStringList& userIds, const QString& target, const QJsonArray& args,
              const HubConnection* except = nullptr);
    // Events whose arguments depend on who receives them.
    void sendEach(const QStringList& userIds, const QString& target,
                  const std::function<QJsonArray(const QString& viewerId)>& args);
    int pushToUser(const QString& userId, const QString& target, const QJsonArray& args);

    bool isOnline(const QString& userId) const;
    QStringList onlineUserIds() const;
    int connectionCount(const QString& userId) const;

    int drop(const QString& userId, bool sendClose, const QString& error, bool allowReconnect);
    int silence(const QString& userId, bool silenced);
    int stall(const QString& userId, bool stalled);
    void closeAll();

private:
    void onWebSocket();
    void onReady(HubConnection* connection);
    void onClosed(HubConnection* connection);
    void onInvoked(HubConnection* connection, const QString& invocationId, const QString& target,
                   const QJsonArray& args);
    QList<HubConnection*> live(const QString& userId) const;
    void markDeliveredOnConnect(const QString& userId);

    ServerState& state_;
    HubConnection::Timing timing_;
    QWebSocketServer* sockets_;
    QHash<QString, QString> pending_;  // "address:port" of an accepted upgrade → user id
    QHash<QString, QList<QPointer<HubConnection>>> connections_;
    struct Entry {
        int argumentCount;
        Method method;
    };
    QHash<QString, Entry> methods_;
    quint64 nextConnection_ = 0;
};

// Hub method registration, one function per area.
void registerMessageMethods(Hub& hub, ServerState& state);
void registerConversationMethods(Hub& hub, ServerState& state);
void registerGroupMethods(Hub& hub, ServerState& state);

}  // namespace devserver
