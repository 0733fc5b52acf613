#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <atomic>
#include <thread>

#include "test_support.h"

namespace {

using korvi::test::waitUntil;

QString uniqueName(const char* tag) {
    return QStringLiteral("Korvi_Chat_test_%1_%2").arg(tag).arg(qApp->applicationPid());
}

TEST(SingleInstance, SecondStartHandsItsArgumentsToTheOwner) {
    const QString name = uniqueName("forward");
    SingleInstance owner(name);
    ASSERT_EQ(owner.start({"first"}), SingleInstance::Role::Owner);
    QList<QStringList> received;
    QObject::connect(&owner, &SingleInstance::argumentsReceived,
                     [&](const QStringList& args) { received.append(args); });

    // The forwarding side blocks, so it runs in a thread of its own while the owner serves.
    std::atomic<int> role{-1};
    std::thread later([&] {
        SingleInstance second(name);
        role = int(second.start({"--open-conversation=Xy", "ünïcode ✓"}));
    });
    ASSERT_TRUE(waitUntil([&] { return role.load() != -1; }));
    later.join();
    EXPECT_EQ(role.load(), int(SingleInstance::Role::Forwarded));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], (QStringList{"--open-conversation=Xy", "ünïcode ✓"}));
}

TEST(SingleInstance, StaleSocketOfACrashedOwnerIsTakenOver) {
    const QString name = uniqueName("stale");
    SingleInstance probe(name);
    // A socket file with nobody behind it, as a crashed owner leaves it.
    QLocalServer::removeServer(probe.serverName());
    QFile leftover(probe.serverName());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    EXPECT_EQ(probe.start({}, 500), SingleInstance::Role::Owner);
}

TEST(SingleInstance, GarbageFromAPeerIsIgnoredAndTheOwnerKeepsServing) {
    const QString name = uniqueName("garbage");
    SingleInstance owner(name);
    ASSERT_EQ(owner.start({}), SingleInstance::Role::Owner);
    QList<QStringList> received;
    QObject::connect(&owner, &SingleInstance::argumentsReceived,
                     [&](const QStringList& args) { received.append(args); });

    QLocalSocket huge;
    huge.connectToServer(owner.serverName());
    ASSERT_TRUE(huge.waitForConnected(2000));
    huge.write(QByteArray::fromHex("7fffffff") + "x");  // claims 2 GiB
    ASSERT_TRUE(waitUntil([&] { return huge.state() == QLocalSocket::UnconnectedState; }));

    QLocalSocket notJson;
    notJson.connectToServer(owner.serverName());
    ASSERT_TRUE(notJson.waitForConnected(2000));
    notJson.write(QByteArray::fromHex("00000005") + "{\"a\":");
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_TRUE(received[0].isEmpty());

    EXPECT_EQ(SingleInstance::decode(R"(["a", 1, null, "b", {"c":2}])"), (QStringList{"a", "b"}));
    EXPECT_TRUE(SingleInstance::decode(R"({"not":"an array"})").isEmpty());
}

}  // namespace
