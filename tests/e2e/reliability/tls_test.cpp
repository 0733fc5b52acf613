// The devserver over HTTPS and WSS with a certificate made here by a throw-away authority: the
// client refuses it until a development setting names that authority, and never accepts a
// certificate for another host name even from a trusted authority.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "../state/two_clients_fixture.h"
#include "services/tls_trust.h"
#include "test_authority.h"

namespace {

using korvi::test::await;

class Tls : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            GTEST_SKIP() << "openssl is not installed (scripts/setup installs it)";
        ca = new TestAuthority;
    }
    static void TearDownTestSuite() {
        delete ca;
        ca = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(ca && ca->ok); }

    std::unique_ptr<devserver::DevServer> serve(const QString& certificate) {
        devserver::DevServerOptions o;
        o.seed = QStringLiteral("demo");
        o.testControls = true;
        o.tlsCertificateFile = ca->path(certificate + ".pem");
        o.tlsKeyFile = ca->path(certificate + ".key");
        auto server = std::make_unique<devserver::DevServer>(o);
        EXPECT_TRUE(server->start());
        EXPECT_EQ(server->url().scheme(), QStringLiteral("https"));
        return server;
    }
    // A client that may not fall back to plain HTTP, trusting `authorities` beside the system's.
    static std::unique_ptr<TestClient> client(const QUrl& url, QList<QSslCertificate> authorities) {
        auto c = std::make_unique<TestClient>(url);
        c->core.reset();
        c->core = std::make_unique<ClientCore>(
            ClientCoreConfig{url, false, c->folder.path(), std::move(authorities)}, c->secure,
            c->prefs);
        return c;
    }

    static inline TestAuthority* ca = nullptr;
};

// What the user sees for a refused certificate, and that nothing reached the server.
void expectRefused(devserver::DevServer& server, TestClient& c) {
    const SignInResult signIn =
        await(c.core->auth().login(QStringLiteral("lan.tran"), QStringLiteral("demo")));
    EXPECT_FALSE(signIn.ok);
    EXPECT_EQ(signIn.message,
              QString::fromUtf8("Không thể kết nối server, vui lòng kiểm tra mạng"));
    try {
        await(c.core->api().getConversations());
        ADD_FAILURE() << "a refused certificate gave an answer";
    } catch (const ApiException& e) {
        // The fallback alone: no status, since no answer was read.
        EXPECT_EQ(e.message(), QString::fromUtf8("Lỗi tải danh sách hội thoại"));
    }
    // The hub refuses the same certificate, even with a token to offer.
    c.core->session().setTokens(QStringLiteral("not-sent"), QStringLiteral("not-sent"));
    await(c.core->hub().connectHub());
    EXPECT_FALSE(c.core->hub().isConnected());
    await(c.core->hub().disconnectHub());
    EXPECT_EQ(server.requestCount(QStringLiteral("POST api/auth/login")), 0);
    EXPECT_EQ(server.requestCount(QStringLiteral("GET api/conversations")), 0);
    EXPECT_EQ(server.requestCount(QStringLiteral("GET hubs/chat")), 0);
    c.core->session().setTokens({}, {});
}

TEST_F(Tls, AnUntrustedAuthorityIsRefused) {
    auto server = serve(QStringLiteral("loopback"));
    auto c = client(server->url(), {});
    expectRefused(*server, *c);
}

TEST_F(Tls, ACertificateForAnotherHostIsRefusedEvenFromATrustedAuthority) {
    auto server = serve(QStringLiteral("elsewhere"));
    auto c = client(server->url(), ca->authority());
    expectRefused(*server, *c);
}

TEST_F(Tls, TheDevelopmentSettingTrustsTheTestAuthority) {
    qputenv(TlsTrust::kDevelopmentAuthoritiesVariable, ca->path("ca.pem").toLocal8Bit());
    const QList<QSslCertificate> released = TlsTrust::developmentAuthorities(false);
    const QList<QSslCertificate> development = TlsTrust::developmentAuthorities(true);
    qunsetenv(TlsTrust::kDevelopmentAuthoritiesVariable);
    EXPECT_TRUE(released.isEmpty()) << "a release build must ignore the setting";
    ASSERT_EQ(development, ca->authority());

    auto server = serve(QStringLiteral("loopback"));
    auto a = client(server->url(), development);
    auto b = client(server->url(), development);
    ASSERT_TRUE(a->signIn(QStringLiteral("lan.tran")));
    ASSERT_TRUE(b->signIn(QStringLiteral("minh.le")));
    EXPECT_EQ(server->requestCount(QStringLiteral("GET hubs/chat")), 2);

    // A message crosses the encrypted hub from one client to the other.
    QString directId;
    for (const ConversationDto& c : await(a->core->api().getConversations()))
        if (c.type == ConversationType::Direct && c.name.contains(QStringLiteral("Minh")))
            directId = c.id;
    ASSERT_FALSE(directId.isEmpty());
    QList<MessageDto> received;
    QObject::connect(&b->core->hub(), &SignalRService::messageReceived,
                     [&](const MessageDto& m) { received.append(m); });
    SendMessageRequest request;
    request.conversationId = directId;
    request.content = QStringLiteral("qua kênh mã hoá");
    request.type = MessageType::Text;
    EXPECT_TRUE(await(a->core->hub().sendMessage(request)));
    ASSERT_TRUE(korvi::test::waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received[0].content, QStringLiteral("qua kênh mã hoá"));
}

}  // namespace
