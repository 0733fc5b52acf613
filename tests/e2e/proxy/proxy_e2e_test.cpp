// The client's connections through a real HTTP proxy (tinyproxy) started by the test: sign-in,
// history, the hub, a picture and a download pass through it; NO_PROXY bypasses it; a proxy
// asking for credentials gets them from the user once, keeps them for the next start, and a
// wrong password twice ends in a text that names the proxy.
#include <gtest/gtest.h>

#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "../state/two_clients_fixture.h"
#include "app/network_image_cache.h"
#include "scripted_proxy_user.h"
#include "services/attachment_downloader.h"
#include "services/proxy_auth.h"
#include "services/proxy_choice.h"
#include "tinyproxy_runner.h"
#include "viewmodels/proxy_login_vm.h"

namespace {

// Everything logged while it lives (the test runs with every category at debug level).
class LogCapture {
public:
    LogCapture() {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QString text() const {
        QMutexLocker lock(&m_mutex);
        return m_lines.join(u'\n');
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) {
        if (LogCapture* self = s_current) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append(text);
        }
    }
    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

const char* const kVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                  "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

class ProxyE2E : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) qunsetenv(name);
        devserver::DevServerOptions o;
        o.seed = QStringLiteral("demo");
        o.testControls = true;
        server = std::make_unique<devserver::DevServer>(o);
        ASSERT_TRUE(server->start());
    }
    void TearDown() override {
        client.reset();
        server.reset();
        for (const char* name : kVariables) qunsetenv(name);
        QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    }

    // The variables as a user sets them, read by the client's own proxy choice. The devserver
    // is on loopback, which never goes through a proxy unless asked: the test asks.
    void useProxy(const Tinyproxy& proxy, const QByteArray& noProxy = {}) {
        qputenv("http_proxy", proxy.address().toUtf8());
        if (!noProxy.isEmpty()) qputenv("NO_PROXY", noProxy);
        ProxyChoiceSettings settings;
        settings.loopbackThroughProxy = true;
        settings.useSystemSettings = false;
        ProxyChoice::install(settings);
    }

    // The first picture of lan.tran's history and the history itself.
    std::optional<MessageDto> pictureInHistory() {
        const QList<ConversationDto> list =
            korvi::test::await(client->core->api().getConversations());
        for (const ConversationDto& c : list) {
            const QList<MessageDto> messages =
                korvi::test::await(client->core->api().getMessages(c.id));
            for (const MessageDto& m : messages)
                if (m.imageUrl && !m.attachments.isEmpty()) return m;
        }
        return std::nullopt;
    }

    static bool loadPicture(NetworkImageCache& cache, const QString& url, QString* error) {
        bool done = false;
        QImage image;
        cache.load(url, QSize(64, 64), [&](QImage i, QString e) {
            image = std::move(i);
            *error = std::move(e);
            done = true;
        });
        return korvi::test::waitUntil([&] { return done; }) && !image.isNull();
    }

    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<TestClient> client;
};

TEST_F(ProxyE2E, SignInHistoryHubPictureAndDownloadAllPassThroughTheProxy) {
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.start()) << "tinyproxy did not start";
    useProxy(proxy);
    client = std::make_unique<TestClient>(server->url());
    ASSERT_TRUE(client->signIn(QStringLiteral("lan.tran")));
    const std::optional<MessageDto> picture = pictureInHistory();
    ASSERT_TRUE(picture);

    QTemporaryDir images;
    NetworkImageCache cache(server->url(), images.path(), true);
    cache.setProxyAuth(&client->core->proxyAuth());
    QString error;
    ASSERT_TRUE(loadPicture(cache, *picture->imageUrl, &error)) << error.toStdString();
    const QString downloaded =
        korvi::test::await(client->core->downloader().path(picture->attachments.first()));
    EXPECT_TRUE(QFileInfo::exists(downloaded));

    const QList<QByteArray> requests = proxy.requests();
    auto took = [&](const QByteArray& prefix) {
        return std::any_of(requests.begin(), requests.end(),
                           [&](const QByteArray& r) { return r.startsWith(prefix); });
    };
    auto at = [&](const char* path) { return server->url().resolved(QUrl(path)).toEncoded(); };
    const QUrl hub = server->url();
    EXPECT_TRUE(took("POST " + at("api/auth/login"))) << requests.join('\n').toStdString();
    EXPECT_TRUE(took("GET " + at("api/conversations")));
    EXPECT_TRUE(
        took("GET " + at("api/conversations/") + picture->conversationId.toUtf8() + "/messages"));
    // The hub's WebSocket goes through the proxy's tunnel.
    EXPECT_TRUE(took("CONNECT " + hub.host().toUtf8() + ':' + QByteArray::number(hub.port())));
    // The picture cache and the downloader each fetched it (the same address or not).
    const QByteArray pictureGet =
        "GET " + server->url().resolved(QUrl(*picture->imageUrl)).toEncoded(QUrl::RemoveQuery);
    const QByteArray fileGet =
        "GET " +
        client->core->downloader().urlOf(picture->attachments.first()).toEncoded(QUrl::RemoveQuery);
    auto times = [&](const QByteArray& prefix) {
        return std::count_if(requests.begin(), requests.end(), [&](const QByteArray& r) {
            return r.startsWith(prefix + ' ') || r.startsWith(prefix + '?');
        });
    };
    if (pictureGet == fileGet) {
        EXPECT_GE(times(pictureGet), 2);
    } else {
        EXPECT_GE(times(pictureGet), 1);
        EXPECT_GE(times(fileGet), 1);
    }
}

TEST_F(ProxyE2E, NoProxyBypassesTheProxy) {
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.start());
    useProxy(proxy, "example.invalid, 127.0.0.1");
    client = std::make_unique<TestClient>(server->url());
    ASSERT_TRUE(client->signIn(QStringLiteral("lan.tran")));
    ASSERT_TRUE(pictureInHistory());
    // Everything was answered, and nothing of it went through the proxy.
    EXPECT_TRUE(proxy.requests().isEmpty()) << proxy.requests().join('\n').toStdString();
}

TEST_F(ProxyE2E, ProxyCredentialsAreAskedKeptInTheSecureStoreAndReused) {
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.start(Tinyproxy::Login{QStringLiteral("korvi"), QStringLiteral("s3cret")}));
    useProxy(proxy);
    client = std::make_unique<TestClient>(server->url());
    const QString key = QStringLiteral("proxyCredentials.") + proxy.name();
    LogCapture logs;
    {
        ProxyLoginVM vm(client->core->proxyAuth());
        ScriptedUser user(vm);
        // A wrong password first: asked again, saying so; then the right one.
        user.answers = {ProxyCredentials{QStringLiteral("korvi"), QStringLiteral("sai-mat-khau")},
                        ProxyCredentials{QStringLiteral("korvi"), QStringLiteral("s3cret")}};
        const SignInResult signedIn = korvi::test::await(
            client->core->auth().login(QStringLiteral("lan.tran"), QStringLiteral("demo")));
        ASSERT_TRUE(signedIn.ok) << signedIn.message.toStdString();
        korvi::test::await(client->core->hub().connectHub());
        ASSERT_TRUE(client->core->hub().isConnected());
        ASSERT_EQ(user.asked.size(), 2);
        EXPECT_EQ(user.asked[0].proxyName, proxy.name());
        EXPECT_FALSE(user.asked[0].rejected);
        EXPECT_TRUE(user.asked[1].rejected);
        ASSERT_TRUE(pictureInHistory());
        EXPECT_EQ(user.asked.size(), 2);  // the hub and the history took the same answer
        ASSERT_TRUE(client->secure.values.contains(key));
        EXPECT_TRUE(client->secure.values.value(key).contains(QStringLiteral("s3cret")));
        EXPECT_FALSE(client->prefs.values.contains(key));
    }

    // The next start finds them in the store and asks nothing.
    const QHash<QString, QString> kept = client->secure.values;
    client.reset();
    client = std::make_unique<TestClient>(server->url());
    client->secure.values = {{key, kept.value(key)}};
    ProxyLoginVM nextVm(client->core->proxyAuth());
    ScriptedUser nextUser(nextVm);
    ASSERT_TRUE(client->signIn(QStringLiteral("lan.tran")));
    EXPECT_TRUE(nextUser.asked.isEmpty());
    // Neither password, nor the header that carries one, ever reached a log.
    const QString logged = logs.text();
    EXPECT_FALSE(logged.isEmpty());
    for (const char* secret :
         {"s3cret", "sai-mat-khau", "a29ydmk6czNjcmV0", "a29ydmk6c2FpLW1hdC1raGF1"})
        EXPECT_FALSE(logged.contains(QLatin1String(secret))) << secret;
    EXPECT_TRUE(proxy.requests().contains("CONNECT " + server->url().host().toUtf8() + ':' +
                                          QByteArray::number(server->url().port()) + " HTTP/1.1"));
}

TEST_F(ProxyE2E, AWrongPasswordTwiceFailsWithATextNamingTheProxy) {
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.start(Tinyproxy::Login{QStringLiteral("korvi"), QStringLiteral("s3cret")}));
    useProxy(proxy);
    client = std::make_unique<TestClient>(server->url());
    ProxyLoginVM vm(client->core->proxyAuth());
    ScriptedUser user(vm);
    user.answers = {ProxyCredentials{QStringLiteral("korvi"), QStringLiteral("sai")},
                    ProxyCredentials{QStringLiteral("korvi"), QStringLiteral("van-sai")}};
    const SignInResult result = korvi::test::await(
        client->core->auth().login(QStringLiteral("lan.tran"), QStringLiteral("demo")));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, QString::fromUtf8("Không kết nối được qua proxy ") + proxy.name());
    EXPECT_EQ(user.asked.size(), 2);
    EXPECT_TRUE(client->secure.values.isEmpty());

    // The hub fails the same way, without asking again.
    korvi::test::await(client->core->hub().connectHub());
    EXPECT_FALSE(client->core->hub().isConnected());
    EXPECT_EQ(user.asked.size(), 2);
}

TEST_F(ProxyE2E, AnUnreachableProxyIsNamedInTheFailure) {
    quint16 port = 0;
    {
        QTcpServer probe;  // a port nobody listens on
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    qputenv("http_proxy", QByteArray("http://127.0.0.1:") + QByteArray::number(port));
    ProxyChoiceSettings settings;
    settings.loopbackThroughProxy = true;
    settings.useSystemSettings = false;
    ProxyChoice::install(settings);
    client = std::make_unique<TestClient>(server->url());
    const SignInResult result = korvi::test::await(
        client->core->auth().login(QStringLiteral("lan.tran"), QStringLiteral("demo")));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message,
              QString::fromUtf8("Không kết nối được qua proxy 127.0.0.1:") + QString::number(port));
}

}  // namespace
