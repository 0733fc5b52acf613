#include "dev_server.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>

#include "hub.h"
#include "server_state.h"

namespace devserver {

Q_LOGGING_CATEGORY(lcServer, "devserver")
Q_LOGGING_CATEGORY(lcHttp, "devserver.http", QtInfoMsg)

ServerState::ServerState(DevServerOptions opts)
    : options(std::move(opts)),
      tokens(clock, options.jwtSecret.isEmpty() ? randomToken(32).toLatin1() : options.jwtSecret,
             TokenService::Lifetimes{options.accessTokenSeconds, options.refreshTokenSeconds,
                                     options.ssoTokenSeconds}) {}

namespace {

HttpResponse handle(ServerState& state, const Router::Match& match, const HttpRequest& request) {
    if (!match.route)
        return match.pathKnown ? HttpResponse::text(405, QStringLiteral("Method Not Allowed"))
                               : HttpResponse::text(404, QStringLiteral("Not Found"));
    try {
        const QString userId =
            match.route->access == Access::User ? state.requireUser(request) : QString();
        return match.route->handler(request, userId);
    } catch (const HttpError& error) {
        HttpResponse response = HttpResponse::text(error.status, error.message);
        if (error.message.isEmpty()) response.contentType.clear();
        response.headers = error.headers;
        return response;
    } catch (const std::exception& e) {
        qCWarning(lcServer) << request.method << request.path << "failed:" << e.what();
        return HttpResponse::text(500, QStringLiteral("Internal Server Error"));
    }
}

// The forced answer that applies to this request, used up by one.
std::optional<ForcedRoute> takeForced(ServerState& state, const HttpRequest& request) {
    for (qsizetype i = 0; i < state.forced.size(); ++i) {
        ForcedRoute& rule = state.forced[i];
        if (!rule.method.isEmpty() && rule.method != request.method) continue;
        if (rule.path != request.path && rule.path != request.routePattern) continue;
        const ForcedRoute taken = rule;
        if (rule.count > 0 && --rule.count == 0) state.forced.removeAt(i);
        return taken;
    }
    return std::nullopt;
}

}  // namespace

DevServer::DevServer(DevServerOptions options, QObject* parent)
    : QObject(parent), state_(std::make_unique<ServerState>(std::move(options))) {
    ServerState& state = *state_;
    front_ = new HttpFront(this);
    hub_ =
        new Hub(state,
                HubConnection::Timing{state.options.pingIntervalMs, state.options.clientTimeoutMs,
                                      state.options.handshakeTimeoutMs},
                this);
    state.hub = hub_;

    registerAuthRoutes(state);
    registerConversationRoutes(state);
    registerMessageRoutes(state);
    registerUserRoutes(state);
    registerFileRoutes(state);
    registerStorageRoutes(state);
    registerLibraryRoutes(state);
    registerUploadRoutes(state);
    registerUpdateRoutes(state);
    registerMapRoutes(state);
    if (state.options.testControls) registerTestControlRoutes(state, *this);
    registerMessageMethods(*hub_, state);
    registerConversationMethods(*hub_, state);
    registerGroupMethods(*hub_, state);

    // Forced answers apply to the hub's opening request too, so reconnection can be tested
    // against a proxy that answers 502 or is slow.
    front_->setUpgradeHandler([this](const HttpRequest& head, QTcpSocket* socket) {
        HttpRequest request = head;
        request.routePattern = request.path;
        const std::optional<ForcedRoute> forced = takeForced(*state_, request);
        QPointer<QTcpSocket> guard(socket);
        auto answer = [this, request, forced, guard] {
            if (!guard) return;
            if (forced && forced->status > 0) {
                HttpResponse response{forced->status, forced->contentType, forced->body, {}};
                if (forced->body.isEmpty()) response.contentType.clear();
                connect(guard, &QTcpSocket::disconnected, guard, &QObject::deleteLater);
                HttpFront::answerAndClose(guard, response);
                return;
            }
            hub_->handleUpgrade(request, guard);
        };
        if (forced && forced->delayMs > 0) {
            socket->setParent(this);
            QTimer::singleShot(forced->delayMs, this, answer);
        } else {
            answer();
        }
    });
    front_->setRequestHandler([this](HttpRequest& request, Reply reply) {
        ServerState& s = *state_;
        const Router::Match match = s.router.find(request.method, request.path);
        request.routePattern =
            match.route ? match.route->pattern : s.router.patternOf(request.path);
        request.params = match.params;
        s.requestCounts[QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path] += 1;
        if (!request.routePattern.isEmpty() && request.routePattern != request.path)
            s.requestCounts[QString::fromLatin1(request.method) + QLatin1Char(' ') +
                            request.routePattern] += 1;

        const std::optional<ForcedRoute> forced = takeForced(s, request);
        // Every answer is logged at debug level: QT_LOGGING_RULES="devserver.http.debug=true".
        Reply logged = [reply, method = request.method, target = request.target](HttpResponse r) {
            qCDebug(lcHttp) << method << target << r.status << r.body.size();
            reply(std::move(r));
        };
        auto answer = [this, match, request, forced, reply = logged] {
            if (forced && forced->status > 0) {
                HttpResponse response{forced->status, forced->contentType, forced->body, {}};
                if (forced->body.isEmpty()) response.contentType.clear();
                reply(response);
                return;
            }
            reply(handle(*state_, match, request));
        };
        if (forced && forced->delayMs > 0 && forced->status == 0 && forced->answerOnArrival) {
            QTimer::singleShot(
                forced->delayMs, this,
                [reply = logged, response = handle(*state_, match, request)] { reply(response); });
        } else if (forced && forced->delayMs > 0) {
            QTimer::singleShot(forced->delayMs, this, answer);
        } else {
            answer();
        }
    });
}

DevServer::~DevServer() {
    // Connections and sockets go first: their handlers use the state.
    delete hub_;
    hub_ = nullptr;
    state_->hub = nullptr;
    delete front_;
    front_ = nullptr;
}

namespace {
std::optional<QSslConfiguration> tlsConfiguration(const DevServerOptions& options) {
    QFile certificateFile(options.tlsCertificateFile);
    QFile keyFile(options.tlsKeyFile);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The leaf first, then any intermediate authorities.
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateFile.readAll());
    const QByteArray keyPem = keyFile.readAll();
    QSslKey key(keyPem, QSsl::Rsa);
    if (key.isNull()) key = QSslKey(keyPem, QSsl::Ec);
    if (chain.isEmpty() || key.isNull()) return std::nullopt;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients bring no certificate
    return configuration;
}
}  // namespace

bool DevServer::start() {
    ServerState& state = *state_;
    if (!state.options.tlsCertificateFile.isEmpty() || !state.options.tlsKeyFile.isEmpty()) {
        const std::optional<QSslConfiguration> tls = tlsConfiguration(state.options);
        if (!tls) {
            qCWarning(lcServer) << "cannot read the TLS certificate or key";
            return false;
        }
        front_->setTls(*tls);
    }
    if (!front_->listen(state.options.host, state.options.port)) {
        qCWarning(lcServer) << "cannot listen on" << state.options.host << state.options.port;
        return false;
    }
    state.baseUrl = publicUrl().toString();
    if (state.options.seed == QLatin1String("demo")) seedDemo(state);
    return true;
}

void DevServer::stop() {
    if (hub_) hub_->closeAll();
    if (front_) front_->close();
}

QUrl DevServer::url() const {
    QUrl url;
    url.setScheme(front_ && front_->isTls() ? QStringLiteral("https") : QStringLiteral("http"));
    const QHostAddress host = state_->options.host;
    url.setHost(host == QHostAddress::Any || host == QHostAddress::AnyIPv4
                    ? QStringLiteral("127.0.0.1")
                    : host.toString());
    url.setPort(front_ ? front_->port() : 0);
    url.setPath(QStringLiteral("/"));
    return url;
}

QUrl DevServer::publicUrl() const {
    QUrl base = state_->options.publicBaseUrl;
    if (base.isEmpty()) return url();
    if (!base.path().endsWith(QLatin1Char('/'))) base.setPath(base.path() + QLatin1Char('/'));
    return base;
}

quint16 DevServer::port() const {
    return front_ ? front_->port() : 0;
}

const DevServerOptions& DevServer::options() const {
    return state_->options;
}

ServerState& DevServer::state() {
    return *state_;
}

void DevServer::shiftClock(qint64 ms) {
    state_->clock.shift(ms);
}

void DevServer::forceRoute(const ForcedRoute& rule) {
    QString path = rule.path;
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    ForcedRoute stored = rule;
    stored.path = path;
    state_->forced.append(stored);
}

void DevServer::offerUpdate(std::optional<UpdateOffer> offer) {
    state_->updateOffer = std::move(offer);
}

void DevServer::clearForcedRoutes() {
    state_->forced.clear();
}

int DevServer::requestCount(const QString& routeKey) const {
    return state_->requestCounts.value(routeKey);
}

void DevServer::resetRequestCounts() {
    state_->requestCounts.clear();
}

int DevServer::dropUser(const QString& userId, bool sendClose, const QString& error,
                        bool allowReconnect) {
    return hub_->drop(userId, sendClose, error, allowReconnect);
}

int DevServer::silenceUser(const QString& userId, bool silenced) {
    return hub_->silence(userId, silenced);
}

int DevServer::stallUser(const QString& userId, bool stalled) {
    return hub_->stall(userId, stalled);
}

void DevServer::refuseConnections(int ms) {
    front_->refuseConnections(ms);
    hub_->closeAll();
}

void DevServer::refuseHubConnections(int ms) {
    state_->refuseHubForMs = ms;
    state_->refuseTimer.start();
}

void DevServer::refuseMessagesIn(const QString& conversationId, bool refused) {
    if (refused)
        state_->refusingConversations.insert(conversationId);
    else
        state_->refusingConversations.remove(conversationId);
}

int DevServer::pushEvent(const QString& userId, const QString& target,
                         const QJsonArray& arguments) {
    return hub_->pushToUser(userId, target, arguments);
}

QString DevServer::mintSsoToken(const QString& username, std::optional<qint64> lifetimeSeconds) {
    const User* user = state_->store.userByUsername(username);
    return user ? state_->tokens.mintSso(user->id, lifetimeSeconds) : QString();
}

bool DevServer::revokeTokens(const QString& username) {
    const User* user = state_->store.userByUsername(username);
    if (!user) return false;
    state_->tokens.revokeUser(user->id);
    return true;
}

QString DevServer::userIdOf(const QString& username) const {
    const User* user = state_->store.userByUsername(username);
    return user ? user->id : QString();
}

QStringList DevServer::onlineUserIds() const {
    return hub_->onlineUserIds();
}

void DevServer::setStorageQuota(const QString& userId, qint64 bytes) {
    state_->storage.setQuota(userId, bytes);
}

int DevServer::hubConnectionCount(const QString& userId) const {
    return hub_->connectionCount(userId);
}

QString DevServer::addUser(const QString& username, const QString& displayName,
                           const QString& password, const QString& department,
                           const QString& division) {
    User user;
    user.username = username;
    user.displayName = displayName;
    user.password = password;
    user.department = department;
    user.division = division;
    user.email = username + QStringLiteral("@korvi.vn");
    return state_->store.addUser(user).id;
}

}  // namespace devserver
