#include "services/proxy_choice.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QUrl>

namespace {

struct Case {
    const char* what;
    QHash<QByteArray, QByteArray> env;
    const char* url;
    const char* expected;  // "host:port", or "" for no proxy
};

QString chosen(const Case& c, bool loopbackToo = false) {
    ProxyChoiceSettings settings;
    settings.environment = [env = c.env](const char* name) { return env.value(name); };
    settings.loopbackThroughProxy = loopbackToo;
    settings.useSystemSettings = false;
    ProxyChoice choice(settings);
    const QList<QNetworkProxy> list = choice.queryProxy(QNetworkProxyQuery(QUrl(c.url)));
    if (list.isEmpty() || list.first().type() == QNetworkProxy::NoProxy) return {};
    return ProxyChoice::nameOf(list.first());
}

TEST(ProxyChoice, ReadsTheVariablesAsCurlDoes) {
    const QList<Case> cases = {
        {"lower-case http", {{"http_proxy", "http://p1:3128"}}, "http://chat.example/", "p1:3128"},
        {"upper-case http", {{"HTTP_PROXY", "p1:3128"}}, "http://chat.example/", "p1:3128"},
        {"lower-case wins", {{"http_proxy", "p1:1"}, {"HTTP_PROXY", "p2:2"}}, "http://a/", "p1:1"},
        {"https takes no http proxy", {{"http_proxy", "p1:3128"}}, "https://chat.example/", ""},
        {"HTTPS_PROXY for https", {{"HTTPS_PROXY", "p2:8080"}}, "https://chat.example/", "p2:8080"},
        {"HTTPS_PROXY for wss",
         {{"HTTPS_PROXY", "p2:8080"}},
         "wss://chat.example/hubs/chat",
         "p2:8080"},
        {"http_proxy for ws",
         {{"http_proxy", "p1:3128"}},
         "ws://chat.example/hubs/chat",
         "p1:3128"},
        {"ALL_PROXY stands in", {{"ALL_PROXY", "p3:9000"}}, "https://chat.example/", "p3:9000"},
        {"all_proxy after the scheme's",
         {{"all_proxy", "p3:1"}, {"https_proxy", "p2:2"}},
         "https://a/",
         "p2:2"},
        {"curl's default port", {{"https_proxy", "http://p2"}}, "https://a/", "p2:1080"},
        {"NO_PROXY domain covers sub-domains",
         {{"https_proxy", "p2:1"}, {"NO_PROXY", "example.com"}},
         "https://chat.example.com/",
         ""},
        {"no_proxy leading dot",
         {{"https_proxy", "p2:1"}, {"no_proxy", ".example.com"}},
         "https://example.com/",
         ""},
        {"no suffix match inside a label",
         {{"https_proxy", "p2:1"}, {"no_proxy", "ample.com"}},
         "https://example.com/",
         "p2:1"},
        {"no_proxy list with spaces",
         {{"https_proxy", "p2:1"}, {"no_proxy", "a.b, chat.example"}},
         "https://chat.example/",
         ""},
        {"no_proxy network",
         {{"http_proxy", "p1:1"}, {"no_proxy", "10.0.0.0/8"}},
         "http://10.2.3.4/",
         ""},
        {"no_proxy star", {{"http_proxy", "p1:1"}, {"no_proxy", "*"}}, "http://a/", ""},
        {"unsupported proxy scheme", {{"https_proxy", "https://p2:443"}}, "https://a/", ""},
        {"loopback never", {{"http_proxy", "p1:1"}}, "http://127.0.0.1:55874/", ""},
        {"localhost never", {{"http_proxy", "p1:1"}}, "ws://localhost:55874/hubs/chat", ""},
        {"IPv6 loopback never", {{"http_proxy", "p1:1"}}, "http://[::1]:55874/", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(chosen(c), QString::fromLatin1(c.expected)) << c.what;
}

TEST(ProxyChoice, LoopbackGoesThroughTheProxyOnlyWhenAskedAndNotWhenListed) {
    const Case through{"", {{"http_proxy", "p1:3128"}}, "http://127.0.0.1:1/", ""};
    EXPECT_EQ(chosen(through, true), QStringLiteral("p1:3128"));
    const Case listed{
        "", {{"http_proxy", "p1:3128"}, {"NO_PROXY", "127.0.0.1"}}, "http://127.0.0.1:1/", ""};
    EXPECT_EQ(chosen(listed, true), QString());
}

TEST(ProxyChoice, CredentialsInTheAddressReachTheProxy) {
    const std::optional<QNetworkProxy> p =
        ProxyChoice::parse(QStringLiteral("http://k%40orvi:p%3Ass@proxy.lan:3128"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(p->user(), QStringLiteral("k@orvi"));
    EXPECT_EQ(p->password(), QStringLiteral("p:ss"));
    EXPECT_EQ(ProxyChoice::parse(QStringLiteral("socks5h://s:1080"))->type(),
              QNetworkProxy::Socks5Proxy);
    EXPECT_FALSE(ProxyChoice::parse(QStringLiteral("")));
}

}  // namespace
