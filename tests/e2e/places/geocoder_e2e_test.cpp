// The reverse geocoder against the development server's offline stand-in.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "dev_server.h"
#include "services/osm_geocoder.h"
#include "test_support.h"

namespace {

using korvi::test::await;

class GeocoderE2e : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions o;
        o.testControls = true;
        server = std::make_unique<devserver::DevServer>(o);
        ASSERT_TRUE(server->start());
        geocoder = std::make_unique<OsmGeocoder>(server->url().resolved(QUrl("geocoder/")));
    }
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<OsmGeocoder> geocoder;
};

TEST_F(GeocoderE2e, AnswersTheShortenedAddressOrNothing) {
    const std::optional<QString> address = await(geocoder->reverse(10.7769, 106.7009));
    ASSERT_TRUE(address);
    EXPECT_TRUE(address->endsWith(QStringLiteral("Quận 1, Thành phố Hồ Chí Minh")))
        << address->toStdString();
    // No display name, a refusal and a broken body all give no address.
    EXPECT_FALSE(await(geocoder->reverse(-70, 0)));
    devserver::ForcedRoute refused;
    refused.path = QStringLiteral("geocoder/reverse");
    refused.status = 503;
    refused.count = 1;
    server->forceRoute(refused);
    EXPECT_FALSE(await(geocoder->reverse(10.7769, 106.7009)));
    devserver::ForcedRoute broken = refused;
    broken.status = 200;
    broken.body = "[1,2";
    broken.contentType = "application/json";
    server->forceRoute(broken);
    EXPECT_FALSE(await(geocoder->reverse(10.7769, 106.7009)));
    EXPECT_EQ(server->requestCount(QStringLiteral("GET geocoder/reverse")), 4);
}

TEST_F(GeocoderE2e, RequestsGoAtLeastASecondApart) {
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    std::optional<QString> first, second;
    auto ask = [&](double lat, std::optional<QString>& out) -> QCoro::Task<void> {
        out = co_await geocoder->reverse(lat, 106.7);
        ++done;
    };
    auto a = ask(10.70, first);
    auto b = ask(10.80, second);
    ASSERT_TRUE(korvi::test::waitUntil([&] { return done == 2; }, 10000));
    EXPECT_TRUE(first && second);
    // The first goes at once (its predecessor is long past), the second a second later.
    EXPECT_GE(clock.elapsed(), OsmGeocoder::kMinSpacingMs);
}

}  // namespace
