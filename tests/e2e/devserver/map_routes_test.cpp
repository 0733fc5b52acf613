// The offline map tiles and reverse geocoder.
#include <QImage>

#include "devserver_fixture.h"

namespace devserver::test {
namespace {

using MapRoutesTest = DevServerTest;

TEST_F(MapRoutesTest, TilesArePicturesOnlyInsideTheWorld) {
    struct Case {
        const char* path;
        int status;
    };
    const Case cases[] = {
        {"tiles/0/0/0.png", 200},       {"tiles/15/26100/15370.png", 200},
        {"tiles/19/524287/0.png", 200}, {"tiles/2/4/0.png", 404},   // x past the edge
        {"tiles/2/0/-1.png", 404},      {"tiles/20/0/0.png", 404},  // past the deepest level
        {"tiles/3/1/1", 404},           {"tiles/a/1/1.png", 404},
    };
    for (const Case& c : cases) {
        const HttpResult r = http->get(QString::fromLatin1(c.path));
        EXPECT_EQ(r.status, c.status) << c.path;
        if (c.status != 200) continue;
        EXPECT_EQ(r.headers.value("content-type"), "image/png") << c.path;
        const QImage tile = QImage::fromData(r.body, "PNG");
        EXPECT_EQ(tile.size(), QSize(256, 256)) << c.path;
    }
    // Neighbouring tiles meet: the street on the shared edge is drawn on both sides.
    const QImage left = QImage::fromData(http->get("tiles/16/52201/30741.png").body);
    const QImage right = QImage::fromData(http->get("tiles/16/52202/30741.png").body);
    ASSERT_FALSE(left.isNull());
    ASSERT_FALSE(right.isNull());
    int same = 0;
    for (int y = 0; y < 256; ++y) same += left.pixel(255, y) == right.pixel(0, y);
    EXPECT_GT(same, 200);
}

TEST_F(MapRoutesTest, ReverseGeocoderAnswersLikeNominatim) {
    const HttpResult r = http->get(
        "geocoder/reverse?format=jsonv2&lat=10.7769&lon=106.7009&zoom=18&accept-language=vi");
    ASSERT_EQ(r.status, 200);
    const QString name = r.object().value("display_name").toString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(", 700000, Việt Nam"))) << name.toStdString();
    // The same point always has the same address.
    EXPECT_EQ(http->get("geocoder/reverse?format=jsonv2&lat=10.7769&lon=106.7009").object(),
              r.object());
    EXPECT_FALSE(http->get("geocoder/reverse?format=jsonv2&lat=-70&lon=0")
                     .object()
                     .contains("display_name"));
    for (const char* bad :
         {"geocoder/reverse?format=json&lat=1&lon=1", "geocoder/reverse?format=jsonv2&lat=91&lon=1",
          "geocoder/reverse?format=jsonv2&lat=x&lon=1", "geocoder/reverse?format=jsonv2&lat=1"})
        EXPECT_EQ(http->get(QString::fromLatin1(bad)).status, 400) << bad;
}

}  // namespace
}  // namespace devserver::test
