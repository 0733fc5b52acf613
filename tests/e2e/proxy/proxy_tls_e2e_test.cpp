// The production path: a server elsewhere (the machine's own network address, not loopback)
// over HTTPS and WSS with its own certificate, reached through a proxy named by HTTPS_PROXY
// with credentials in its address; no test setting bends the proxy choice.
#include <gtest/gtest.h>

#include <QNetworkInterface>

#include "../reliability/test_authority.h"
#include "../state/two_clients_fixture.h"
#include "scripted_proxy_user.h"
#include "services/proxy_choice.h"
#include "tinyproxy_runner.h"

namespace {

std::optional<QHostAddress> networkAddress() {
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a;
    return std::nullopt;
}

class ProxyTls : public ::testing::Test {
protected:
    void SetUp() override {
        address = networkAddress();
        if (!address) GTEST_SKIP() << "no network address besides loopback";
        ASSERT_TRUE(ca.ok);
        ASSERT_TRUE(ca.issue("here", "subjectAltName=IP:" + address->toString()));
        devserver::DevServerOptions o;
        o.seed = QStringLiteral("demo");
        o.host = *address;
        o.tlsCertificateFile = ca.path("here.pem");
        o.tlsKeyFile = ca.path("here.key");
        server = std::make_unique<devserver::DevServer>(o);
        ASSERT_TRUE(server->start());
        ASSERT_TRUE(
            proxy.start(Tinyproxy::Login{QStringLiteral("korvi"), QStringLiteral("s3cret")}));
    }
    void TearDown() override {
        client.reset();
        server.reset();
        qunsetenv("HTTPS_PROXY");
        qunsetenv("no_proxy");
        QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    }
    // A client that may not speak plain HTTP, trusting the test's authority.
    void makeClient() {
        client = std::make_unique<TestClient>(server->url());
        client->core.reset();
        client->core = std::make_unique<ClientCore>(
            ClientCoreConfig{server->url(), false, client->folder.path(), ca.authority()},
            client->secure, client->prefs);
    }
    QByteArray tunnel() const {
        return "CONNECT " + address->toString().toUtf8() + ':' +
               QByteArray::number(server->url().port()) + " HTTP/1.1";
    }

    std::optional<QHostAddress> address;
    TestAuthority ca;
    Tinyproxy proxy;
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<TestClient> client;
};

TEST_F(ProxyTls, HttpsAndWssTunnelThroughTheProxyOrBypassItWhenListed) {
    // "%74" is "t": the address is decoded before it is used.
    qputenv("HTTPS_PROXY", proxy.address().replace("http://", "http://korvi:s3cre%74@").toUtf8());
    ProxyChoice::install();
    makeClient();
    ASSERT_TRUE(client->signIn(QStringLiteral("lan.tran")));
    EXPECT_FALSE(korvi::test::await(client->core->api().getConversations()).isEmpty());
    // One tunnel at least for REST and one for the hub, each asked with the credentials.
    EXPECT_GE(proxy.requests().count(tunnel()), 2) << proxy.requests().join('\n').toStdString();

    client.reset();
    const qsizetype before = proxy.requests().size();
    qputenv("no_proxy", address->toString().toUtf8());
    ProxyChoice::install();
    makeClient();
    ASSERT_TRUE(client->signIn(QStringLiteral("lan.tran")));
    EXPECT_EQ(proxy.requests().size(), before);
}

// Through a tunnel this proxy answers a wrong password with 401, which Qt reports only as a
// failure to talk to the proxy: it still counts as refused, and the user is asked again.
TEST_F(ProxyTls, AWrongPasswordForTheTunnelAsksAgain) {
    qputenv("HTTPS_PROXY", proxy.address().toUtf8());
    ProxyChoice::install();
    makeClient();
    ProxyLoginVM vm(client->core->proxyAuth());
    ScriptedUser user(vm);
    user.answers = {ProxyCredentials{QStringLiteral("korvi"), QStringLiteral("sai-mat-khau")},
                    ProxyCredentials{QStringLiteral("korvi"), QStringLiteral("s3cret")}};
    ASSERT_TRUE(client->signIn(QStringLiteral("lan.tran")));
    ASSERT_EQ(user.asked.size(), 2);
    EXPECT_FALSE(user.asked[0].rejected);
    EXPECT_TRUE(user.asked[1].rejected);
}

}  // namespace
