#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "services/shared_flight.h"

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QWebSocket;
class SecureStore;

struct ProxyCredentials {
    QString user;
    QString password;
};

// The credentials of the proxies that ask for them, shared by every network access manager and
// socket of the process. Qt wants them on the spot, while the proxy's challenge is handled, so
// the ones known are handed over then; without them the request fails, its owner awaits
// obtain() (the secure store, else the user) and sends it again. Kept in the secure store only,
// under "proxyCredentials." + "host:port", and reused on the next start.
class ProxyAuth : public QObject {
    Q_OBJECT

public:
    // Asks the user; absent when declined. `rejected`: the proxy refused the last answer.
    using Prompter = std::function<QCoro::Task<std::optional<ProxyCredentials>>(QString proxyName,
                                                                                bool rejected)>;

    explicit ProxyAuth(SecureStore& store, QObject* parent = nullptr);
    ~ProxyAuth() override;

    // Without a prompter (no user interface) only stored credentials are tried.
    void setPrompter(Prompter prompter) { m_prompter = std::move(prompter); }

    void watch(QNetworkAccessManager* network);
    void watch(QWebSocket* socket);

    // A counter of the credentials held for a proxy, remembered by a request when it is sent.
    int generation(const QNetworkProxy& proxy) const;
    // After the proxy refused a request sent at `triedGeneration`: true when credentials worth
    // sending it again with are held now. The user is asked at most twice in a row (the first
    // time, and once more after a refused answer); after that, or when declined, the proxy
    // stays refused until the next start.
    QCoro::Task<bool> obtain(QNetworkProxy proxy, int triedGeneration);
    // The proxy let a request through: the count of refused answers starts again.
    void noteAccepted(const QNetworkProxy& proxy);

    // Whether the proxy refused the request for want of (right) credentials. Some proxies
    // (tinyproxy before 1.11.2) answer refused credentials with 401 and a Basic challenge instead
    // of 407; the chat server itself only ever challenges for a bearer token.
    // The same proxy answers refused credentials for a tunnel (https) with 401 too, which Qt
    // only reports as "Error communicating with HTTP proxy": when a request that failed so had
    // been handed fresh credentials (a network access manager asks for them only then; it
    // answers later challenges itself), it counts as refused as well. `fillsAtSend`: fills()
    // when the request left, or -1 to leave tunnels out.
    bool refused(QNetworkReply* reply, const QNetworkProxy& proxy, int fillsAtSend = -1) const;
    // How often a network access manager was handed this proxy's credentials.
    int fills(const QNetworkProxy& proxy) const;

    static QString storeKey(const QNetworkProxy& proxy);
    // The failure text when the proxy is what failed.
    static QString failureText(const QNetworkProxy& proxy);

private:
    struct Entry {
        std::optional<ProxyCredentials> credentials;
        int generation = 0;
        bool loaded = false;
        bool fromUser = false;
        int refusedAnswers = 0;
        int fills = 0;
        bool refused = false;
        std::shared_ptr<SharedFlight<bool>> flight;
    };

    // `counted`: handed to a network access manager (see fills()).
    void fill(const QNetworkProxy& proxy, QAuthenticator* authenticator, bool counted);
    void adopt(const QString& key, const ProxyCredentials& credentials, bool fromUser);
    QCoro::Task<bool> renew(QString key, QString name, int triedGeneration);

    SecureStore& m_store;
    Prompter m_prompter;
    QHash<QString, Entry> m_entries;
    QList<QPointer<QNetworkAccessManager>> m_networks;
};
