#include <gtest/gtest.h>

#include <QSignalSpy>

#include "services/signalr_service.h"
#include "test_support.h"
#include "viewmodels/connection_banner_vm.h"
#include "viewmodels/signalr_connected_vm.h"

namespace {

using korvi::test::waitUntil;
using Banner = ConnectionBannerVM::State;

// The service is never connected here; its connection-changed signal is driven by the test.
class ConnectionBannerTest : public ::testing::Test {
protected:
    SignalRService service{QUrl("http://127.0.0.1:9/"), nullptr};
    SignalRConnectedVM connected{service};

    void setConnected(bool value) { emit service.connectionChanged(value); }
};

TEST_F(ConnectionBannerTest, ConnectedFlagFollowsTheService) {
    EXPECT_FALSE(connected.connected());
    QSignalSpy spy(&connected, &SignalRConnectedVM::stateChanged);
    setConnected(true);
    setConnected(true);
    setConnected(false);
    EXPECT_EQ(spy.size(), 2);
    EXPECT_FALSE(connected.connected());
}

TEST_F(ConnectionBannerTest, DisconnectedAtCreationShowsConnectingThenOffline) {
    ConnectionBannerVM banner(connected, nullptr, 60, 200);
    QList<Banner> states;
    QObject::connect(&banner, &ConnectionBannerVM::stateChanged, [&](Banner s) { states << s; });
    EXPECT_EQ(banner.state(), Banner::Hidden);
    ASSERT_TRUE(waitUntil([&] { return banner.state() == Banner::Offline; }));
    EXPECT_EQ(states, (QList<Banner>{Banner::Connecting, Banner::Offline}));
    // Back online: hidden at once.
    setConnected(true);
    EXPECT_EQ(banner.state(), Banner::Hidden);
}

TEST_F(ConnectionBannerTest, ShortLossShowsNothingAndReconnectingCancelsTheTimers) {
    setConnected(true);
    ConnectionBannerVM banner(connected, nullptr, 150, 300);
    QSignalSpy spy(&banner, &ConnectionBannerVM::stateChanged);
    setConnected(false);
    QTest::qWait(50);
    setConnected(true);
    QTest::qWait(350);  // past both thresholds: cancelled timers must not fire
    EXPECT_EQ(spy.size(), 0);
    EXPECT_EQ(banner.state(), Banner::Hidden);

    // A later loss is timed from its own start.
    setConnected(false);
    ASSERT_TRUE(waitUntil([&] { return banner.state() == Banner::Connecting; }));
    setConnected(true);
    EXPECT_EQ(banner.state(), Banner::Hidden);
}

}  // namespace
