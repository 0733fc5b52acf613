#include "hub.h"

#include <QLoggingCategory>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include "json_views.h"
#include "server_state.h"

namespace devserver {

Q_DECLARE_LOGGING_CATEGORY(lcHub)

namespace {

QString peerKey(const QHostAddress& address, quint16 port) {
    return address.toString() + QLatin1Char(':') + QString::number(port);
}

void refuse(QTcpSocket* socket, HttpResponse response) {
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    HttpFront::answerAndClose(socket, response);
}

[[noreturn]] void bindingFailure(const QString& detail) {
    throw HubBindingFailure{detail};
}

}  // namespace

QString HubCall::text(int index) const {
    const QJsonValue v = args.at(index);
    if (v.isNull()) return {};
    if (!v.isString()) bindingFailure(QStringLiteral("argument %1 must be a string").arg(index));
    return v.toString();
}

QJsonObject HubCall::object(int index) const {
    const QJsonValue v = args.at(index);
    if (!v.isObject()) bindingFailure(QStringLiteral("argument %1 must be an object").arg(index));
    return v.toObject();
}

QJsonArray HubCall::array(int index) const {
    const QJsonValue v = args.at(index);
    if (!v.isArray()) bindingFailure(QStringLiteral("argument %1 must be an array").arg(index));
    return v.toArray();
}

Hub::Hub(ServerState& state, HubConnection::Timing timing, QObject* parent)
    : QObject(parent),
      state_(state),
      timing_(timing),
      sockets_(new QWebSocketServer(QStringLiteral("chat-devserver"),
                                    QWebSocketServer::NonSecureMode, this)) {
    connect(sockets_, &QWebSocketServer::newConnection, this, &Hub::onWebSocket);
}

Hub::~Hub() {
    closeAll();
}

void Hub::addMethod(const QString& name, int argumentCount, Method method) {
    methods_.insert(name, Entry{argumentCount, std::move(method)});
}

void Hub::handleUpgrade(const HttpRequest& head, QTcpSocket* socket) {
    socket->setParent(this);
    state_.requestCounts[QStringLiteral("GET ") + head.path] += 1;
    if (head.path != QLatin1String("hubs/chat"))
        return refuse(socket, HttpResponse::text(404, QStringLiteral("Not Found")));
    if (state_.refuseHubForMs > 0 && state_.refuseTimer.isValid() &&
        state_.refuseTimer.elapsed() < state_.refuseHubForMs)
        return refuse(socket, HttpResponse::text(503, QStringLiteral("Service Unavailable")));

    QByteArray token;
    const QByteArray authorization = head.header("authorization");
    if (authorization.startsWith("Bearer "))
        token = authorization.mid(7).trimmed();
    else if (head.query.hasQueryItem(QStringLiteral("access_token")))
        token =
            head.query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded).toUtf8();
    HttpResponse unauthorized = HttpResponse::text(401, {});
    if (token.isEmpty()) {
        unauthorized.headers.append(
            qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
        return refuse(socket, unauthorized);
    }
    const auto check = state_.tokens.checkAccess(token);
    if (!check.error.isEmpty() || !state_.store.user(check.userId)) {
        unauthorized.headers.append(qMakePair(
            QByteArray("WWW-Authenticate"),
            "Bearer error=\"invalid_token\", error_description=\"" + check.error.toUtf8() + "\""));
        return refuse(socket, unauthorized);
    }
    pending_.insert(peerKey(socket->peerAddress(), socket->peerPort()), check.userId);
    sockets_->handleConnection(socket);
}

void Hub::onWebSocket() {
    while (QWebSocket* ws = sockets_->nextPendingConnection()) {
        const QString userId = pending_.take(peerKey(ws->peerAddress(), ws->peerPort()));
        if (userId.isEmpty()) {
            ws->abort();
            ws->deleteLater();
            continue;
        }
        auto* connection = new HubConnection(
            ws, userId, QStringLiteral("conn-%1").arg(++nextConnection_), timing_, this);
        connect(connection, &HubConnection::ready, this, &Hub::onReady);
        connect(connection, &HubConnection::closed, this, &Hub::onClosed);
        connect(connection, &HubConnection::invoked, this, &Hub::onInvoked);
    }
}

QList<HubConnection*> Hub::live(const QString& userId) const {
    QList<HubConnection*> out;
    for (const auto& c : connections_.value(userId))
        if (c && c->isReady()) out << c;
    return out;
}

void Hub::onReady(HubConnection* connection) {
    const QString userId = connection->userId();
    const bool first = live(userId).isEmpty();
    connections_[userId].append(connection);
    if (first) {
        QStringList others = onlineUserIds();
        others.removeAll(userId);
        send(others, QStringLiteral("UserOnline"), {userId});
        markDeliveredOnConnect(userId);
    }
}

void Hub::onClosed(HubConnection* connection) {
    const QString userId = connection->userId();
    auto& list = connections_[userId];
    const bool wasListed = list.removeAll(connection) > 0;
    list.removeAll(nullptr);
    if (list.isEmpty()) connections_.remove(userId);
    connection->deleteLater();
    if (wasListed && live(userId).isEmpty())
        send(onlineUserIds(), QStringLiteral("UserOffline"), {userId});
}

void Hub::markDeliveredOnConnect(const QString& userId) {
    Store& store = state_.store;
    const QDateTime now = state_.clock.now();
    for (const QString& id : store.conversationIdsOf(userId)) {
        Conversation* c = store.conversation(id);
        Member* me = c ? c->member(userId) : nullptr;
        const Message* last = store.lastMessage(id);
        if (!me || !last || last->senderId == userId) continue;
        if (me->lastDeliveredAt.isValid() && last->sentAt <= me->lastDeliveredAt) continue;
        me->lastDeliveredAt = now;
        QStringList others = c->memberIds();
        others.removeAll(userId);
        send(others, QStringLiteral("MessagesDelivered"), {id, QJsonArray{userId}, isoTime(now)});
    }
}

void Hub::onInvoked(HubConnection* connection, const QString& invocationId, const QString& target,
                    const QJsonArray& args) {
    QPointer<HubConnection> caller(connection);
    auto fail = [&](const QString& text) {
        if (caller && !invocationId.isEmpty()) caller->sendCompletionError(invocationId, text);
    };
    const auto it = methods_.constFind(target);
    if (it == methods_.cend()) return fail(QStringLiteral("Unknown hub method '%1'").arg(target));
    state_.requestCounts[QStringLiteral("HUB ") + target] += 1;
    try {
        if (args.size() != it->argumentCount)
            bindingFailure(
                QStringLiteral("Invocation provides %1 argument(s) but target expects %2.")
                    .arg(args.size())
                    .arg(it->argumentCount));
        HubCall call{state_, *this, connection, connection->userId(), target, args};
        const std::optional<QJsonValue> result = it->method(call);
        if (caller && !invocationId.isEmpty()) caller->sendCompletion(invocationId, result);
    } catch (const HubRefusal& refusal) {
        fail(QStringLiteral("An unexpected error occurred invoking '%1' on the server. "
                            "HubException: %2")
                 .arg(target, refusal.message));
    } catch (const HubBindingFailure& failure) {
        qCInfo(lcHub) << "binding failure for" << target << failure.detail;
        fail(QStringLiteral("Failed to invoke '%1' due to an error on the server.").arg(target));
    } catch (const std::exception& e) {
        qCWarning(lcHub) << "hub method" << target << "threw" << e.what();
        fail(QStringLiteral("An unexpected error occurred invoking '%1' on the server.")
                 .arg(target));
    }
}

void Hub::send(const QStringList& userIds, const QString& target, const QJsonArray& args,
               const HubConnection* except) {
    for (const QString& id : userIds)
        for (HubConnection* c : live(id))
            if (c != except) c->sendEvent(target, args);
}

void Hub::sendEach(const QStringList& userIds, const QString& target,
                   const std::function<QJsonArray(const QString&)>& args) {
    for (const QString& id : userIds) {
        const QList<HubConnection*> list = live(id);
        if (list.isEmpty()) continue;
        const QJsonArray a = args(id);
        for (HubConnection* c : list) c->sendEvent(target, a);
    }
}

int Hub::pushToUser(const QString& userId, const QString& target, const QJsonArray& args) {
    const QList<HubConnection*> list = live(userId);
    for (HubConnection* c : list) c->sendEvent(target, args);
    return list.size();
}

bool Hub::isOnline(const QString& userId) const {
    return !live(userId).isEmpty();
}

QStringList Hub::onlineUserIds() const {
    QStringList ids;
    for (auto it = connections_.cbegin(); it != connections_.cend(); ++it)
        if (!live(it.key()).isEmpty()) ids << it.key();
    ids.sort();
    return ids;
}

int Hub::connectionCount(const QString& userId) const {
    return live(userId).size();
}

int Hub::drop(const QString& userId, bool sendClose, const QString& error, bool allowReconnect) {
    const QList<HubConnection*> list = live(userId);
    for (HubConnection* c : list) {
        if (sendClose)
            c->close(error, allowReconnect);
        else
            c->abort();
    }
    return list.size();
}

int Hub::silence(const QString& userId, bool silenced) {
    int n = 0;
    for (const auto& c : connections_.value(userId))
        if (c) {
            c->setSilenced(silenced);
            ++n;
        }
    return n;
}

int Hub::stall(const QString& userId, bool stalled) {
    const QList<HubConnection*> list = live(userId);
    for (HubConnection* c : list) c->setStalled(stalled);
    return list.size();
}

void Hub::closeAll() {
    const auto all = connections_;
    for (const auto& list : all)
        for (const auto& c : list)
            if (c) c->abort();
}

}  // namespace devserver
