#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace devserver {

struct ServerState;
class Hub;
class HttpFront;

struct DevServerOptions {
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 0;                        // 0 takes any free port
    QString seed = QStringLiteral("empty");  // "demo" or "empty"
    QString dataDir;                         // uploaded files are kept here when set
    bool testControls = false;               // serves the test/ routes
    QByteArray jwtSecret;                    // a random secret per run when empty
    QString demoPassword = QStringLiteral("demo");
    qint64 accessTokenSeconds = 15 * 60;
    qint64 refreshTokenSeconds = 30LL * 24 * 3600;
    qint64 ssoTokenSeconds = 5 * 60;
    int pingIntervalMs = 15000;
    int clientTimeoutMs = 30000;
    int handshakeTimeoutMs = 15000;
    // PEM files of a certificate and its private key: when both are set the server speaks only
    // HTTPS and WSS.
    QString tlsCertificateFile;
    QString tlsKeyFile;
    // The address clients reach the server at (a TLS name, a proxy): picture addresses are
    // written below it. Empty: the address it listens on.
    QUrl publicBaseUrl;
};

// A route whose answers are forced for a while (test control).
struct ForcedRoute {
    QString path;       // a request path or a route pattern such as api/conversations/{id}
    QByteArray method;  // empty for every method
    int status = 0;     // 0 keeps the real answer (then only the delay applies)
    QByteArray body;
    QByteArray contentType = "text/plain; charset=utf-8";
    int delayMs = 0;
    int count = -1;  // how many requests it applies to; -1 for all
    // With status 0: the real answer is made on arrival and only its sending waits, as on a slow
    // network; otherwise it is made when the delay ends.
    bool answerOnArrival = false;
};

// The version the update endpoint offers, with its package (a test control).
struct UpdateOffer {
    QString version;
    int versionCode = 0;
    QString releaseNote;
    bool forceUpdate = false;
    QByteArray package;
    // The digest the endpoint announces; the package's own SHA-256 when absent.
    std::optional<QString> checksum;
};

// The reference chat server: REST under api/, the SignalR JSON hub at hubs/chat, and, when
// enabled, test controls under test/.
class DevServer : public QObject {
    Q_OBJECT
public:
    explicit DevServer(DevServerOptions options = {}, QObject* parent = nullptr);
    ~DevServer() override;

    bool start();  // false when the address cannot be bound or the TLS files are unreadable
    void stop();
    QUrl url() const;        // base URL ending in "/"
    QUrl publicUrl() const;  // the public base address ending in "/"; url() unless one is set
    quint16 port() const;
    const DevServerOptions& options() const;

    // Test controls, also served as test/ routes when enabled.
    void shiftClock(qint64 ms);
    void forceRoute(const ForcedRoute& rule);
    void clearForcedRoutes();
    int requestCount(const QString& routeKey) const;  // "GET api/conversations" or a pattern key
    void resetRequestCounts();
    int dropUser(const QString& userId, bool sendClose = false, const QString& error = {},
                 bool allowReconnect = true);
    int silenceUser(const QString& userId, bool silenced = true);
    // The user's open hub connections keep pinging but answer nothing (a new one is not stalled).
    int stallUser(const QString& userId, bool stalled = true);
    void refuseHubConnections(int ms);
    // New messages and files sent to the conversation are refused until this is undone.
    void refuseMessagesIn(const QString& conversationId, bool refused = true);
    // Closes the port and every open connection, HTTP and hub, for a while, as a restart would.
    void refuseConnections(int ms);
    int pushEvent(const QString& userId, const QString& target, const QJsonArray& arguments);
    QString mintSsoToken(const QString& username, std::optional<qint64> lifetimeSeconds = {});
    bool revokeTokens(const QString& username);
    QString userIdOf(const QString& username) const;
    QStringList onlineUserIds() const;
    int hubConnectionCount(const QString& userId) const;
    // The user's personal storage quota; uploads beyond it are refused.
    void setStorageQuota(const QString& userId, qint64 bytes);
    // What the update endpoint offers; nothing when absent.
    void offerUpdate(std::optional<UpdateOffer> offer);

    // Adds a user to the directory (for tests that start from the empty seed); gives its id.
    QString addUser(const QString& username, const QString& displayName,
                    const QString& password = QStringLiteral("demo"),
                    const QString& department = {}, const QString& division = {});

    ServerState& state();

private:
    std::unique_ptr<ServerState> state_;
    HttpFront* front_ = nullptr;
    Hub* hub_ = nullptr;
};

}  // namespace devserver
