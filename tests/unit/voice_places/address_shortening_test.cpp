#include <gtest/gtest.h>

#include "services/osm_geocoder.h"

namespace {

TEST(AddressShortening, DropsCountryPostcodesAndBlanks) {
    struct Case {
        const char* name;
        QString displayName;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"street to country",
         QStringLiteral(
             "12 Lê Lợi, Phường Bến Nghé, Quận 1, Thành phố Hồ Chí Minh, 700000, Việt Nam"),
         QStringLiteral("12 Lê Lợi, Phường Bến Nghé, Quận 1, Thành phố Hồ Chí Minh")},
        {"five-digit postcode and spaces", QStringLiteral("  Hồ Gươm ,, Hà Nội , 10000 ,Việt Nam "),
         QStringLiteral("Hồ Gươm, Hà Nội")},
        {"numbers that are not postcodes stay", QStringLiteral("1234, 1234567, Ngõ 12"),
         QStringLiteral("1234, 1234567, Ngõ 12")},
        {"only the country", QStringLiteral("Việt Nam"), std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsmGeocoder::shorten(c.displayName), c.expected) << c.name;
}

}  // namespace
