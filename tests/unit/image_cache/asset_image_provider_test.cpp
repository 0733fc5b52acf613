#include "app/asset_image_provider.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    QString id;
    QSize requested;
    QSize expected;  // 0x0: no picture
};

TEST(AssetImageProvider, ReadsBundledPicturesOnlySmallerThanTheirOwnSize) {
    // logo.png is 320x320, card_bg.jpg 680x240.
    const Case cases[] = {
        {"own size", "logo.png", QSize(320, 320), QSize(320, 320)},
        {"no size asked", "card_bg.jpg", QSize(), QSize(680, 240)},
        {"never made larger", "logo.png", QSize(640, 640), QSize(320, 320)},
        {"smaller, keeping the shape", "card_bg.jpg", QSize(340, 340), QSize(340, 120)},
        {"one side asked", "card_bg.jpg", QSize(0, 60), QSize(170, 60)},
        {"missing", "nothing.png", QSize(), QSize(0, 0)},
        {"outside the assets", "../qmldir.png", QSize(), QSize(0, 0)},
        {"another folder", "icons/add.svg", QSize(), QSize(0, 0)},
        {"not one of the screens' formats", "taskbar_badge.ico", QSize(), QSize(0, 0)},
    };
    AssetImageProvider provider;
    for (const Case& c : cases) {
        QSize original;
        const QImage image = provider.requestImage(c.id, &original, c.requested);
        EXPECT_EQ(image.size(), c.expected) << c.name;
    }
}

}  // namespace
