// The chat-devserver program starts, prints where it listens and serves the demo.
#include <QProcess>
#include <QRegularExpression>

#include "devserver_fixture.h"

namespace devserver::test {
namespace {

TEST(ChatDevserverExecutable, StartsWithTheDemoSeedAndServes) {
    QProcess process;
    process.setProgram(QStringLiteral(CHAT_DEVSERVER_EXE));
    process.setArguments(
        {"--port", "0", "--seed", "demo", "--test-controls", "--demo-password", "bí mật"});
    process.start();
    ASSERT_TRUE(process.waitForStarted(5000));
    QString output;
    QUrl url;
    QString sso;
    ASSERT_TRUE(korvi::test::waitUntil(
        [&] {
            output += QString::fromUtf8(process.readAllStandardOutput());
            const auto match = QRegularExpression("listening on (\\S+)").match(output);
            const auto token =
                QRegularExpression("lan.tran \\(one use, 24 h\\): (\\S+)").match(output);
            if (match.hasMatch()) url = QUrl(match.captured(1));
            if (token.hasMatch()) sso = token.captured(1);
            return url.isValid() && !sso.isEmpty();
        },
        15000))
        << output.toStdString();

    Http http(url);
    EXPECT_EQ(http.post("api/auth/login", {{"username", "minh.le"}, {"password", "demo"}}).status,
              401);
    const Session minh = http.login("minh.le", QStringLiteral("bí mật"));
    EXPECT_GE(http.get("api/conversations", minh.accessToken).array().size(), 3);
    EXPECT_EQ(http.post("api/auth/sso", {{"ssoToken", sso}}).status, 200);
    EXPECT_EQ(http.get("test/clock").status, 200);
    HubPeer hub;
    EXPECT_TRUE(hub.open(url, minh.accessToken));

    process.terminate();
    EXPECT_TRUE(process.waitForFinished(5000));
}

// The program takes its public base address from the command line and refuses one it cannot use.
TEST(ChatDevserverExecutable, WritesPictureAddressesUnderThePublicUrl) {
    QProcess process;
    process.setProgram(QStringLiteral(CHAT_DEVSERVER_EXE));
    process.setArguments({"--port", "0", "--public-url", "https://chat.example.test/korvi"});
    process.start();
    ASSERT_TRUE(process.waitForStarted(5000));
    QString output;
    QUrl url;
    ASSERT_TRUE(korvi::test::waitUntil(
        [&] {
            output += QString::fromUtf8(process.readAllStandardOutput());
            const auto match = QRegularExpression("listening on (\\S+)").match(output);
            if (match.hasMatch()) url = QUrl(match.captured(1));
            return url.isValid() || process.state() == QProcess::NotRunning;
        },
        15000))
        << output.toStdString();
    ASSERT_TRUE(url.isValid()) << output.toStdString()
                               << process.readAllStandardError().toStdString();
    Http http(url);
    const HttpResult me =
        http.post("api/auth/login", {{"username", "minh.le"}, {"password", "demo"}});
    EXPECT_TRUE(me.object()
                    .value("avatarUrl")
                    .toString()
                    .startsWith(QStringLiteral("https://chat.example.test/korvi/api/users/")))
        << me.text().toStdString();
    process.terminate();
    EXPECT_TRUE(process.waitForFinished(5000));

    process.setArguments({"--port", "0", "--public-url", "ftp://chat.example.test/"});
    process.start();
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitCode(), 2);
}

}  // namespace
}  // namespace devserver::test
