// With every logging category open down to debug (ours, the devserver's and Qt's own), the sign-in,
// refresh, cache and hub paths never write a password, token or cache key into the log.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QMutex>
#include <QSet>

#include "../state/two_clients_fixture.h"
#include "services/local_database.h"
#include "utils/log_categories.h"
#include "viewmodels/outbox_vm.h"

namespace {

using korvi::test::await;
using korvi::test::waitUntil;

// Every record of any category and level, as the developer log would get it.
class FullLogCapture {
public:
    FullLogCapture() {
        s_current = this;
        m_previous = qInstallMessageHandler(&FullLogCapture::handle);
    }
    ~FullLogCapture() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines() const {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (FullLogCapture* self = s_current) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append(
                QString::fromUtf8(context.category ? context.category : "default") + u' ' +
                QString::number(int(type)) + u' ' + text);
        }
    }

    static inline FullLogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// The forms a secret might take in a line: as is, and for a JSON web token its signature alone
// (header and payload parts are shared with other tokens and readable anyway).
QStringList formsOf(const QString& secret) {
    QStringList forms{secret};
    const int dot = secret.lastIndexOf(u'.');
    if (dot > 0 && secret.size() - dot > 16) forms.append(secret.mid(dot + 1));
    return forms;
}

const QString kPassword = QString::fromUtf8("Mật-khẩu-Zq7!wx");

class SecretsInLogs : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions o;
        o.seed = QStringLiteral("demo");
        o.testControls = true;
        o.pingIntervalMs = 200;
        o.demoPassword = kPassword;
        server = std::make_unique<devserver::DevServer>(o);
        ASSERT_TRUE(server->start());
    }
    void TearDown() override {
        client.reset();
        server.reset();
    }

    // Adds every token the session holds now to the secrets searched for.
    void collectTokens() {
        if (!client) return;
        for (const QString& t :
             {client->core->session().accessToken(), client->core->session().refreshToken()}) {
            if (!t.isEmpty()) secrets.insert(t);
        }
    }
    void collectCacheKeys() {
        for (auto it = client->secure.values.cbegin(); it != client->secure.values.cend(); ++it) {
            if (!it.key().startsWith(QStringLiteral("cacheKey."))) continue;
            const QString hex = it.value();
            secrets.insert(hex);
            secrets.insert(hex.toUpper());
            const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
            secrets.insert(QString::fromLatin1(raw));
            secrets.insert(QString::fromLatin1(raw.toBase64()));
            ++cacheKeys;
        }
    }

    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<TestClient> client;
    QSet<QString> secrets;
    int cacheKeys = 0;
};

TEST_F(SecretsInLogs, NoSecretReachesTheLogAtAnyLevel) {
    // The test is worthless unless debug records are really on (ctest sets the rules for it).
    ASSERT_TRUE(lcApi().isDebugEnabled());
    ASSERT_TRUE(QLoggingCategory("qt.network.ssl").isDebugEnabled());
    FullLogCapture capture;
    secrets.insert(kPassword);

    client = std::make_unique<TestClient>(server->url());
    ClientCore& core = *client->core;

    // A mistyped password, then the right one.
    const QString wrong = kPassword + QStringLiteral("-typo");
    secrets.insert(wrong);
    EXPECT_FALSE(await(core.auth().login(QStringLiteral("lan.tran"), wrong)).ok);
    ASSERT_TRUE(await(core.auth().login(QStringLiteral("lan.tran"), kPassword)).ok);
    collectTokens();

    // The cache opens with its key and takes the list; the hub connects with the token.
    ASSERT_TRUE(await(core.database().current()));
    collectCacheKeys();
    await(core.hub().connectHub());
    ASSERT_TRUE(core.hub().isConnected());
    await(client->list().loadConversations());

    // A 401 leads to one refresh and a repeat with the new token.
    server->forceRoute({QStringLiteral("api/conversations"), "GET", 401, {}, "text/plain", 0, 1});
    await(core.api().getConversations());
    EXPECT_EQ(core.api().refreshRequestsSent(), 1);
    collectTokens();

    // The hub comes back after a drop, with the renewed token; a message goes through the outbox.
    server->dropUser(core.session().userId());
    ASSERT_TRUE(waitUntil([&] { return core.hub().isConnected(); }));
    QString conversation;
    for (const ConversationDto& c : core.conversationList()->state().conversations)
        if (c.type == ConversationType::Direct) conversation = c.id;
    ASSERT_FALSE(conversation.isEmpty());
    OutboxItem item;
    item.clientId = newClientId();
    item.conversationId = conversation;
    item.content = QStringLiteral("hello");
    item.createdAt = QDateTime::currentDateTime();
    core.outbox()->enqueue(item);
    ASSERT_TRUE(waitUntil([&] { return core.outbox()->items().isEmpty(); }));

    // Sign out, then in again with a single-sign-on token (a refused one first).
    await(core.hub().disconnectHub());
    await(core.auth().logout());
    const QString sso = server->mintSsoToken(QStringLiteral("minh.le"));
    secrets.insert(sso);
    secrets.insert(QStringLiteral("bogus-") + sso);
    EXPECT_FALSE(await(core.auth().loginWithSso(QStringLiteral("bogus-") + sso)).ok);
    ASSERT_TRUE(await(core.auth().loginWithSso(sso)).ok);
    collectTokens();
    ASSERT_TRUE(await(core.database().current()));
    collectCacheKeys();
    await(core.hub().connectHub());
    ASSERT_TRUE(core.hub().isConnected());

    // The server refuses the refresh token: the session ends (a warning is logged on the way).
    ASSERT_TRUE(server->revokeTokens(QStringLiteral("minh.le")));
    server->forceRoute({QStringLiteral("api/conversations"), "GET", 401, {}, "text/plain", 0, 1});
    EXPECT_ANY_THROW(await(core.api().getConversations()));
    ASSERT_TRUE(waitUntil([&] { return core.session().accessToken().isEmpty(); }));
    await(core.hub().disconnectHub());

    // A stand-in secret written at debug level shows the capture would catch a real one.
    const QString probe = QStringLiteral("probe-") + newClientId();
    qCDebug(lcAuth) << "token" << probe;

    client.reset();
    const QStringList lines = capture.lines();
    EXPECT_EQ(lines.filter(probe).size(), 1);
    EXPECT_EQ(cacheKeys, 2);
    // Debug records of the server, Qt's own records and the client's warnings were all captured.
    const auto seen = [&](const QString& prefix) {
        return std::any_of(lines.cbegin(), lines.cend(),
                           [&](const QString& line) { return line.startsWith(prefix); });
    };
    EXPECT_TRUE(seen(QStringLiteral("devserver.http 0 ")));
    EXPECT_TRUE(seen(QStringLiteral("qt.")));
    EXPECT_TRUE(seen(QStringLiteral("Api 1 Refresh token error")));
    int found = 0;
    for (const QString& secret : std::as_const(secrets)) {
        for (const QString& form : formsOf(secret)) {
            for (const QString& line : lines) {
                if (line.contains(form)) {
                    ADD_FAILURE() << "a secret in the log: " << line.left(400).toStdString();
                    ++found;
                }
            }
        }
    }
    std::printf("[ secrets ] searched %lld log records for %lld secrets: %d found\n",
                qlonglong(lines.size()), qlonglong(secrets.size()), found);
}

}  // namespace
