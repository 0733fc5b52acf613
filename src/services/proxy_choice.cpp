#include "services/proxy_choice.h"

#include <QHostAddress>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrl>
#include <memory>

#include "utils/log_categories.h"

namespace {

QString variable(const ProxyChoice::Environment& env, const char* lower, const char* upper) {
    const QByteArray value = env(lower);
    if (!value.trimmed().isEmpty()) return QString::fromLocal8Bit(value).trimmed();
    return QString::fromLocal8Bit(env(upper)).trimmed();
}

QString unbracketed(QString host) {
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    return host;
}

// ws and wss travel as http and https do, and take their proxies.
QString webScheme(const QString& scheme) {
    const QString s = scheme.toLower();
    if (s == QLatin1String("ws")) return QStringLiteral("http");
    if (s == QLatin1String("wss")) return QStringLiteral("https");
    return s;
}

QList<QNetworkProxy> none() {
    return {QNetworkProxy(QNetworkProxy::NoProxy)};
}

}  // namespace

ProxyChoice::ProxyChoice(Settings settings) : m_settings(std::move(settings)) {
    if (!m_settings.environment)
        m_settings.environment = [](const char* name) { return qgetenv(name); };
    const Environment& env = m_settings.environment;
    // Lower-case first, as curl reads them.
    m_http = variable(env, "http_proxy", "HTTP_PROXY");
    m_https = variable(env, "https_proxy", "HTTPS_PROXY");
    m_all = variable(env, "all_proxy", "ALL_PROXY");
    m_noProxy = variable(env, "no_proxy", "NO_PROXY");
}

namespace {

// The process's choice. Network threads ask it too: it is replaced whole and read-only inside.
QMutex g_choiceLock;
std::shared_ptr<ProxyChoice> g_choice;

std::shared_ptr<ProxyChoice> currentChoice() {
    QMutexLocker lock(&g_choiceLock);
    return g_choice;
}

// What a network access manager owns: a way to the process's choice.
class ProcessChoice final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        const std::shared_ptr<ProxyChoice> choice = currentChoice();
        return choice ? choice->queryProxy(query) : none();
    }
};

}  // namespace

void ProxyChoice::install(Settings settings) {
    auto choice = std::make_shared<ProxyChoice>(settings);
    {
        QMutexLocker lock(&g_choiceLock);
        g_choice = choice;
    }
    // For any socket made without asking us (Qt owns this one).
    QNetworkProxyFactory::setApplicationProxyFactory(new ProcessChoice);
}

void ProxyChoice::use(QNetworkAccessManager* network) {
    network->setProxyFactory(new ProcessChoice);
}

QNetworkProxy ProxyChoice::forUrl(const QUrl& url) {
    const std::shared_ptr<ProxyChoice> choice = currentChoice();
    if (!choice) return QNetworkProxy(QNetworkProxy::NoProxy);
    const QList<QNetworkProxy> list = choice->queryProxy(QNetworkProxyQuery(url));
    return list.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : list.first();
}

QString ProxyChoice::nameOf(const QNetworkProxy& proxy) {
    const QString host = proxy.hostName();
    const QString shown = host.contains(QLatin1Char(':')) ? u'[' + host + u']' : host;
    return shown + u':' + QString::number(proxy.port());
}

bool ProxyChoice::isLoopback(const QString& host) {
    const QString h = unbracketed(host).toLower();
    if (h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost"))) return true;
    const QHostAddress address(h);
    return !address.isNull() && address.isLoopback();
}

std::optional<QNetworkProxy> ProxyChoice::parse(const QString& text) {
    QString value = text.trimmed();
    if (value.isEmpty()) return std::nullopt;
    if (!value.contains(QLatin1String("://"))) value.prepend(QLatin1String("http://"));
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    QNetworkProxy::ProxyType type;
    if (scheme == QLatin1String("http")) {
        type = QNetworkProxy::HttpProxy;
    } else if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h")) {
        type = QNetworkProxy::Socks5Proxy;
    } else {
        return std::nullopt;  // https:// and socks4 proxies are beyond Qt's sockets
    }
    // curl's default proxy port.
    QNetworkProxy proxy(type, url.host(), quint16(url.port(1080)));
    proxy.setUser(url.userName(QUrl::FullyDecoded));
    proxy.setPassword(url.password(QUrl::FullyDecoded));
    return proxy;
}

bool ProxyChoice::bypassed(const QString& host, const QString& noProxy) {
    const QString h = unbracketed(host).toLower();
    if (h.isEmpty()) return false;
    const QHostAddress address(h);
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList entries = noProxy.split(separators, Qt::SkipEmptyParts);
    for (const QString& raw : entries) {
        const QString entry = unbracketed(raw.toLower());
        if (entry == QLatin1String("*")) return true;
        if (entry.contains(QLatin1Char('/'))) {
            const auto subnet = QHostAddress::parseSubnet(entry);
            if (!address.isNull() && subnet.second >= 0 &&
                address.isInSubnet(subnet.first, subnet.second))
                return true;
            continue;
        }
        const QHostAddress listed(entry);
        if (!listed.isNull()) {
            if (!address.isNull() && listed.isEqual(address)) return true;
            continue;
        }
        QString domain = entry;
        while (domain.startsWith(QLatin1Char('.'))) domain.remove(0, 1);
        while (domain.endsWith(QLatin1Char('.'))) domain.chop(1);
        if (domain.isEmpty()) continue;
        if (h == domain || h.endsWith(u'.' + domain)) return true;
    }
    return false;
}

QList<QNetworkProxy> ProxyChoice::queryProxy(const QNetworkProxyQuery& query) {
    if (query.queryType() == QNetworkProxyQuery::TcpServer ||
        query.queryType() == QNetworkProxyQuery::UdpSocket)
        return none();
    const QUrl url = query.url();
    if (query.queryType() == QNetworkProxyQuery::UrlRequest && url.isValid())
        return forHost(webScheme(url.scheme()), url.host(), query);
    QString scheme = webScheme(query.protocolTag());
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        scheme = query.peerPort() == 443 ? QStringLiteral("https") : QStringLiteral("http");
    return forHost(scheme, query.peerHostName(), query);
}

QList<QNetworkProxy> ProxyChoice::forHost(const QString& scheme, const QString& host,
                                          const QNetworkProxyQuery& query) const {
    if (!m_settings.loopbackThroughProxy && isLoopback(host)) return none();
    if (bypassed(host, m_noProxy)) return none();
    if (!m_http.isEmpty() || !m_https.isEmpty() || !m_all.isEmpty()) {
        // curl takes no http proxy for https; all_proxy stands in for either.
        QString text = scheme == QLatin1String("https") ? m_https : m_http;
        if (text.isEmpty()) text = m_all;
        if (text.isEmpty()) return none();
        if (std::optional<QNetworkProxy> proxy = parse(text)) return {*proxy};
        qCWarning(lcApi) << "Unusable proxy setting for" << scheme
                         << "(only http:// and socks5://)";
        return none();
    }
    if (!m_settings.useSystemSettings) return none();
    // The desktop's settings, asked with the address the request really has.
    QNetworkProxyQuery asked = query;
    if (query.queryType() == QNetworkProxyQuery::UrlRequest) {
        QUrl url = query.url();
        url.setScheme(scheme);
        asked.setUrl(url);
    }
    QList<QNetworkProxy> system = QNetworkProxyFactory::systemProxyForQuery(asked);
    return system.isEmpty() ? none() : system;
}
