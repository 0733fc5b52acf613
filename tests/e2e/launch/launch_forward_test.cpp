#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/desktop_launch.h"
#include "test_support.h"

namespace {

using korvi::test::waitUntil;

// This test process owns the instance; the real client binary, started a second time, must hand
// its request over and end without ever building a window.
TEST(LaunchForward, SecondClientProcessForwardsTheConversationAndEnds) {
    const QByteArray user = "forward-e2e-" + QByteArray::number(qApp->applicationPid());
    qputenv("USERNAME", user);
    DesktopLaunch::resetForTests();
    ASSERT_EQ(DesktopLaunch::init({}), DesktopLaunch::Outcome::Owner);
    int opened = 0;
    int raised = 0;
    QObject::connect(DesktopLaunch::instance(), &DesktopLaunch::openConversationRequested,
                     [&] { ++opened; });
    QObject::connect(DesktopLaunch::instance(), &DesktopLaunch::bringToFrontRequested,
                     [&] { ++raised; });

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("USERNAME", QString::fromLatin1(user));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Any window would need QML; an unusable import path makes a window-building run fail loudly.
    env.insert("QML_IMPORT_PATH", "/nonexistent");
    second.setProcessEnvironment(env);
    second.start(KORVICHAT_BIN, {"--sso-token=must-not-travel", "--open-conversation=Conv-42"});
    ASSERT_TRUE(second.waitForStarted(5000));

    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 60000))
        << "the second start must end by itself";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return opened == 1 && raised == 1; }));
    EXPECT_EQ(DesktopLaunch::takePendingConversationId(), QString("Conv-42"));
    EXPECT_EQ(DesktopLaunch::takePendingSsoToken(), std::nullopt)
        << "a forwarded token never reaches the running client";

    // Without a conversation the running client only comes to the front.
    second.start(KORVICHAT_BIN, {});
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
    ASSERT_TRUE(waitUntil([&] { return raised == 2; }));
    EXPECT_EQ(opened, 1);

    // The session's autostart ("--hidden") while the client runs leaves the window alone. The
    // owner handles a hand-over before it acknowledges it, so once the start has ended its
    // arguments were taken.
    second.start(KORVICHAT_BIN, {"--hidden"});
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitCode(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(raised, 2);
    second.start(KORVICHAT_BIN, {});
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
    ASSERT_TRUE(waitUntil([&] { return raised == 3; }));
    EXPECT_EQ(opened, 1);
    DesktopLaunch::resetForTests();
}

}  // namespace
