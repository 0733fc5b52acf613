#include "app/app_context.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "test_support.h"

namespace {

using korvi::test::waitUntil;
using Banner = ConnectionBannerVM::State;

// Signed out and never connected, as at every start before the splash screen decides.
TEST(AppContextBanner, IsTimedFromItsFirstUseNotFromStart) {
    QTemporaryDir folder;
    ClientConfig config;
    config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:1/"));
    config.allowPlainHttpToLoopback = true;
    config.dataFolder = folder.path();
    config.bannerConnectingAfterMs = 10;
    config.bannerOfflineAfterMs = 20;
    AppContext context(config, std::make_unique<MemorySecureStore>(),
                       std::make_unique<MemoryPreferences>());

    // Nothing shows the banner for longer than both delays. Timers started with the context
    // would have fired by then: a timer with an earlier deadline always fires first.
    QTimer idle;
    idle.setSingleShot(true);
    idle.start(60);
    ASSERT_TRUE(waitUntil([&] { return !idle.isActive(); }));

    ConnectionBannerVM* banner = context.connectionBanner();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->state(), Banner::Hidden);
    QList<Banner> states;
    QObject::connect(banner, &ConnectionBannerVM::stateChanged, [&](Banner s) { states << s; });
    ASSERT_TRUE(waitUntil([&] { return banner->state() == Banner::Offline; }));
    EXPECT_EQ(states, (QList<Banner>{Banner::Connecting, Banner::Offline}));
    EXPECT_EQ(context.connectionBanner(), banner);
}

}  // namespace
