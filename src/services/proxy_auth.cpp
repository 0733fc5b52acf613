#include "services/proxy_auth.h"

#include <QAuthenticator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QWebSocket>

#include "platform/secure_store.h"
#include "services/proxy_choice.h"
#include "utils/log_categories.h"

namespace {

std::optional<ProxyCredentials> readStored(const QString& text) {
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString user = o.value(QLatin1String("user")).toString();
    if (user.isEmpty()) return std::nullopt;
    return ProxyCredentials{user, o.value(QLatin1String("password")).toString()};
}

QString stored(const ProxyCredentials& c) {
    QJsonObject o;
    o.insert(QLatin1String("user"), c.user);
    o.insert(QLatin1String("password"), c.password);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace

ProxyAuth::ProxyAuth(SecureStore& store, QObject* parent) : QObject(parent), m_store(store) {}

ProxyAuth::~ProxyAuth() {
    // Waiters get their answer before the entries go.
    for (Entry& entry : m_entries)
        if (auto flight = std::exchange(entry.flight, nullptr)) flight->finish(false);
}

QString ProxyAuth::storeKey(const QNetworkProxy& proxy) {
    return QStringLiteral("proxyCredentials.") + ProxyChoice::nameOf(proxy);
}

QString ProxyAuth::failureText(const QNetworkProxy& proxy) {
    return QString::fromUtf8("Không kết nối được qua proxy ") + ProxyChoice::nameOf(proxy);
}

void ProxyAuth::watch(QNetworkAccessManager* network) {
    m_networks.removeAll(nullptr);
    m_networks.append(network);
    connect(
        network, &QNetworkAccessManager::proxyAuthenticationRequired, this,
        [this](const QNetworkProxy& proxy, QAuthenticator* a) { fill(proxy, a, true); },
        Qt::DirectConnection);
}

void ProxyAuth::watch(QWebSocket* socket) {
    connect(
        socket, &QWebSocket::proxyAuthenticationRequired, this,
        [this](const QNetworkProxy& proxy, QAuthenticator* a) { fill(proxy, a, false); },
        Qt::DirectConnection);
}

int ProxyAuth::generation(const QNetworkProxy& proxy) const {
    const auto it = m_entries.constFind(storeKey(proxy));
    return it == m_entries.constEnd() ? 0 : it->generation;
}

bool ProxyAuth::refused(QNetworkReply* reply, const QNetworkProxy& proxy, int fillsAtSend) const {
    if (reply->error() == QNetworkReply::ProxyAuthenticationRequiredError) return true;
    if (proxy.type() != QNetworkProxy::HttpProxy || generation(proxy) == 0) return false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 401)
        return reply->rawHeader("WWW-Authenticate").trimmed().toLower().startsWith("basic");
    return status == 0 && fillsAtSend >= 0 && fills(proxy) > fillsAtSend &&
           reply->error() == QNetworkReply::UnknownNetworkError;
}

int ProxyAuth::fills(const QNetworkProxy& proxy) const {
    const auto it = m_entries.constFind(storeKey(proxy));
    return it == m_entries.constEnd() ? 0 : it->fills;
}

void ProxyAuth::noteAccepted(const QNetworkProxy& proxy) {
    const auto it = m_entries.find(storeKey(proxy));
    if (it != m_entries.end()) it->refusedAnswers = 0;
}

void ProxyAuth::fill(const QNetworkProxy& proxy, QAuthenticator* authenticator, bool counted) {
    const auto it = m_entries.find(storeKey(proxy));
    if (it == m_entries.end() || !it->credentials) return;
    const ProxyCredentials& c = *it->credentials;
    // The same answer again means the proxy refused it: left empty, the request fails and its
    // owner asks obtain() for better ones.
    if (authenticator->user() == c.user && authenticator->password() == c.password) return;
    authenticator->setUser(c.user);
    authenticator->setPassword(c.password);
    if (counted) ++it->fills;
}

QCoro::Task<bool> ProxyAuth::obtain(QNetworkProxy proxy, int triedGeneration) {
    const QString key = storeKey(proxy);
    Entry& entry = m_entries[key];
    if (entry.refused) co_return false;
    if (entry.generation > triedGeneration) co_return true;  // renewed since that request left
    std::shared_ptr<SharedFlight<bool>> flight = entry.flight;
    if (!flight) {
        flight = entry.flight = std::make_shared<SharedFlight<bool>>();
        // Ends the flight itself, possibly before this returns.
        [](QPointer<ProxyAuth> self, std::shared_ptr<SharedFlight<bool>> flight, QString key,
           QString name, int tried) -> QCoro::Task<void> {
            auto renewing = self->renew(key, name, tried);
            bool result = false;
            try {
                result = co_await std::move(renewing);
            } catch (...) {
                result = false;
            }
            if (self && self->m_entries.value(key).flight == flight)
                self->m_entries[key].flight.reset();
            if (!flight->done()) flight->finish(result);
        }(this, flight, key, ProxyChoice::nameOf(proxy), triedGeneration);
    }
    auto wait = SharedFlight<bool>::wait(flight);
    const bool result = co_await std::move(wait);
    co_return result;
}

void ProxyAuth::adopt(const QString& key, const ProxyCredentials& credentials, bool fromUser) {
    Entry& entry = m_entries[key];
    entry.credentials = credentials;
    ++entry.generation;
    entry.fromUser = fromUser;
    // Qt keeps proxy credentials it was once given and offers them before asking again; a proxy
    // that answers refused ones with 401 (tinyproxy) would then never see the new ones.
    for (const QPointer<QNetworkAccessManager>& network : std::as_const(m_networks))
        if (network) network->clearAccessCache();
}

QCoro::Task<bool> ProxyAuth::renew(QString key, QString name, int triedGeneration) {
    QPointer<ProxyAuth> self(this);
    if (!m_entries[key].loaded) {
        m_entries[key].loaded = true;
        auto reading = m_store.read(key);
        const std::optional<QString> text = co_await std::move(reading);
        if (!self) co_return false;
        if (std::optional<ProxyCredentials> c = text ? readStored(*text) : std::nullopt) {
            adopt(key, *c, false);
            co_return true;
        }
    }
    Entry& entry = m_entries[key];
    const bool rejected = entry.credentials && entry.generation == triedGeneration;
    if (rejected && entry.fromUser) ++entry.refusedAnswers;
    if (entry.refusedAnswers >= 2 || !m_prompter) {
        entry.refused = true;
    } else {
        auto asking = m_prompter(name, rejected);
        const std::optional<ProxyCredentials> answer = co_await std::move(asking);
        if (!self) co_return false;
        if (answer && !answer->user.isEmpty()) {
            adopt(key, *answer, true);
            // Kept for the next start. The request goes again at once: a credential store may
            // take its time (it can ask questions of its own).
            m_store.write(key, stored(*answer));
            co_return true;
        }
        m_entries[key].refused = true;
    }
    qCWarning(lcApi) << "Proxy authentication refused for" << name;
    // Refused credentials are not offered again at the next start.
    if (m_entries[key].credentials) m_store.remove(key);
    co_return false;
}
