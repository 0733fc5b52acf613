#pragma once

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QString>
#include <functional>
#include <optional>

class QNetworkAccessManager;

struct ProxyChoiceSettings {
    using Environment = std::function<QByteArray(const char* name)>;
    // Empty: the process's environment.
    Environment environment{};
    // Loopback normally never goes through a proxy: a proxy elsewhere would reach its own
    // loopback, not ours (and see the plain-HTTP traffic a development server speaks).
    // Tests that prove the path through a local proxy turn this on.
    bool loopbackThroughProxy = false;
    // The desktop's settings when no variable names a proxy.
    bool useSystemSettings = true;
};

// The one proxy choice of the process, asked by every network access manager and socket.
//
// The proxy variables are read as curl reads them: `http_proxy` (or `HTTP_PROXY`) for http and
// ws, `https_proxy` or `HTTPS_PROXY` for https and wss, then `all_proxy` or `ALL_PROXY`; the
// lower-case name wins. `no_proxy` or `NO_PROXY` lists hosts, domains (with or without a leading
// dot, sub-domains included), addresses, networks ("10.0.0.0/8") or "*". When no variable names
// a proxy, the desktop's own settings apply (Qt's system configuration). Qt alone falls short
// here: it ignores `all_proxy`, uses no proxy for wss, and matches "example.com" in `no_proxy`
// only for that very host.
class ProxyChoice : public QNetworkProxyFactory {
public:
    using Environment = ProxyChoiceSettings::Environment;
    using Settings = ProxyChoiceSettings;

    explicit ProxyChoice(Settings settings = {});
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

    // Makes a choice with these settings the process's: the one every network access manager
    // given to use() asks, the hub's socket asks, and Qt's own application factory.
    static void install(Settings settings = {});
    // Makes a network access manager ask the process's choice. Qt's application factory alone
    // would do for most addresses, but Qt never asks it about loopback.
    static void use(QNetworkAccessManager* network);
    // The proxy the process's choice takes for an address; NoProxy for none, or before install.
    static QNetworkProxy forUrl(const QUrl& url);
    // "host:port", as texts and keys name a proxy.
    static QString nameOf(const QNetworkProxy& proxy);

    // A proxy variable's value: "[scheme://][user:password@]host[:port]"; absent when unusable.
    static std::optional<QNetworkProxy> parse(const QString& text);
    // Whether `host` is listed in a no-proxy value.
    static bool bypassed(const QString& host, const QString& noProxy);
    static bool isLoopback(const QString& host);

private:
    QList<QNetworkProxy> forHost(const QString& scheme, const QString& host,
                                 const QNetworkProxyQuery& query) const;

    Settings m_settings;
    QString m_http;
    QString m_https;
    QString m_all;
    QString m_noProxy;
};
