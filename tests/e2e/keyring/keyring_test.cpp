#include <gtest/gtest.h>

#include <QUuid>

#include "platform/secure_store.h"
#include "test_support.h"

namespace {

using korvi::test::await;

TEST(Keyring, WriteReadRemoveRoundTrip) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        << "runs inside with_keyring.sh";
    KeychainSecureStore store(QStringLiteral("Korvi Chat Test"));
    const QString key = "cacheKey.test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString secret = QStringLiteral("bí mật ✓ ") + QUuid::createUuid().toString();

    EXPECT_EQ(await(store.read(key)), std::nullopt);
    ASSERT_TRUE(await(store.write(key, secret)));
    EXPECT_EQ(await(store.read(key)), secret);
    ASSERT_TRUE(await(store.write(key, "replaced")));
    EXPECT_EQ(await(store.read(key)), QString("replaced"));
    ASSERT_TRUE(await(store.remove(key)));
    EXPECT_EQ(await(store.read(key)), std::nullopt);
    EXPECT_TRUE(await(store.remove(key))) << "removing a missing entry is not an error";
}

}  // namespace
