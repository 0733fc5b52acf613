#include "utils/json_utils.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <cmath>
#include <limits>

#include "model_test_support.h"
#include "utils/file_size.h"

using namespace json_utils;
using korvi::test::obj;

namespace {

// The value under "v" of a one-key fixture; "{}" gives a missing key.
QJsonValue v(const char* json) {
    return obj(json).value(QLatin1String("v"));
}

struct StrCase {
    const char* json;
    const char* expected;
};

TEST(JsonUtils, ToStrGivesTheTextFormOfAnyValue) {
    const StrCase cases[] = {
        {R"({})", ""},
        {R"({"v": null})", ""},
        {R"({"v": "abc"})", "abc"},
        {R"({"v": 42})", "42"},
        {R"({"v": -10.5})", "-10.5"},
        {R"({"v": 9223372036854775807})", "9223372036854775807"},
        {R"({"v": true})", "true"},
        {R"({"v": [1, "a"]})", R"([1,"a"])"},
        {R"({"v": {"a": null}})", R"({"a":null})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toStr(v(c.json)), QString::fromUtf8(c.expected)) << c.json;
}

TEST(JsonUtils, ToOptStrKeepsEmptyTextButNotNull) {
    EXPECT_FALSE(toOptStr(v(R"({})")));
    EXPECT_FALSE(toOptStr(v(R"({"v": null})")));
    EXPECT_EQ(toOptStr(v(R"({"v": ""})")), QString());
    EXPECT_EQ(toOptStr(v(R"({"v": 7})")), QStringLiteral("7"));
}

struct IntCase {
    const char* json;
    std::optional<qint64> expected;
};

TEST(JsonUtils, ToIntTruncatesNumbersParsesTextsAndRefusesTheRest) {
    const IntCase cases[] = {
        {R"({})", std::nullopt},
        {R"({"v": null})", std::nullopt},
        {R"({"v": 12})", 12},
        {R"({"v": "12"})", 12},
        {R"({"v": "-7"})", -7},
        {R"({"v": 10.9})", 10},
        {R"({"v": -10.9})", -10},
        {R"({"v": 1.0e3})", 1000},
        {R"({"v": "12.5"})", std::nullopt},
        {R"({"v": "abc"})", std::nullopt},
        {R"({"v": ""})", std::nullopt},
        {R"({"v": true})", std::nullopt},
        {R"({"v": [1]})", std::nullopt},
        {R"({"v": {"a": 1}})", std::nullopt},
        {R"({"v": 9223372036854775807})", std::numeric_limits<qint64>::max()},
        {R"({"v": "9223372036854775808"})", std::nullopt},
        // Beyond the 64-bit range a cast would be undefined: unreadable instead.
        {R"({"v": 1e300})", std::nullopt},
        {R"({"v": -9.3e18})", std::nullopt},
        {R"({"v": 9223372036854775808})", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(toInt(v(c.json)), c.expected) << c.json;
}

TEST(JsonUtils, ToInt32FallsBackOutsideItsRange) {
    EXPECT_EQ(toInt32(v(R"({"v": 2147483647})"), 5), 2147483647);
    EXPECT_EQ(toInt32(v(R"({"v": 2147483648})"), 5), 5);
    EXPECT_EQ(toInt32(v(R"({"v": "x"})"), 5), 5);
}

struct DoubleCase {
    const char* json;
    double expected;
};

TEST(JsonUtils, ToDoubleReadsNumbersAndTextsAndGivesZeroOtherwise) {
    const DoubleCase cases[] = {
        {R"({"v": 1.5})", 1.5},
        {R"({"v": 7})", 7.0},
        {R"({"v": "2.5"})", 2.5},
        {R"({"v": " 1e3 "})", 1000},
        {R"({"v": "abc"})", 0.0},
        {R"({"v": null})", 0.0},
        {R"({})", 0.0},
        {R"({"v": true})", 0.0},
        {R"({"v": [1]})", 0.0},
        // Non-finite values could not be written back as JSON numbers.
        {R"({"v": "nan"})", 0.0},
        {R"({"v": "1e999"})", 0.0},
        {R"({"v": "-inf"})", 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(toDouble(v(c.json)), c.expected) << c.json;
}

// Tests of this folder run with TZ=Asia/Ho_Chi_Minh (UTC+7, no daylight saving).
TEST(JsonUtils, ToDateReadsIsoTextsAsLocalTime) {
    const QDateTime instant(QDate(2024, 1, 31), QTime(8, 45, 1), QTimeZone::utc());
    const char* sameInstant[] = {
        R"({"v": "2024-01-31T08:45:01Z"})",
        R"({"v": "2024-01-31T15:45:01+07:00"})",
        R"({"v": "2024-01-31T15:45:01"})",  // no zone: local
        R"({"v": "2024-01-31T08:45:01.0004567Z"})",
    };
    for (const char* json : sameInstant) {
        const auto date = toDate(v(json));
        ASSERT_TRUE(date) << json;
        EXPECT_EQ(*date, instant) << json;
        EXPECT_EQ(date->timeSpec(), Qt::LocalTime) << json;
        EXPECT_EQ(date->time().hour(), 15) << json;
    }
    EXPECT_EQ(toDate(v(R"({"v": "2024-01-31T08:45:01.1234567Z"})"))->time().msec(), 123);
}

TEST(JsonUtils, ToDateGivesNothingForEmptyBadOrUnwritableTimes) {
    const char* cases[] = {
        R"({})",
        R"({"v": null})",
        R"({"v": ""})",
        R"({"v": "yesterday"})",
        R"({"v": "2024-13-45T99:00:00Z"})",
        R"({"v": 1706690701})",
        R"({"v": {"date": "2024-01-31"}})",
        // Year 0 in UTC: no ISO-8601 text could carry it back.
        R"({"v": "0001-01-01T00:00:00+14:00"})",
    };
    for (const char* json : cases) EXPECT_FALSE(toDate(v(json))) << json;
}

TEST(JsonUtils, DatesAreWrittenInUtcWithMilliseconds) {
    const auto local = toDate(v(R"({"v": "2024-01-31T15:45:01.5+07:00"})"));
    ASSERT_TRUE(local);
    EXPECT_EQ(dateText(*local), QStringLiteral("2024-01-31T08:45:01.500Z"));
    EXPECT_EQ(toDate(fromDate(local)), local);
    EXPECT_TRUE(fromDate(std::nullopt).isNull());
}

enum class Kind { A, B, C };

TEST(JsonUtils, ToEnumReadsThePositionOrFallsBack) {
    const std::pair<const char*, Kind> cases[] = {
        {R"({"v": 1})", Kind::B},    {R"({"v": "2"})", Kind::C}, {R"({"v": 2.9})", Kind::C},
        {R"({"v": 3})", Kind::A},    {R"({"v": -1})", Kind::A},  {R"({"v": "B"})", Kind::A},
        {R"({"v": null})", Kind::A}, {R"({})", Kind::A},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(toEnum(v(json), 3, Kind::A), expected) << json;
}

TEST(JsonUtils, OnlyTheLiteralTrueIsTrue) {
    EXPECT_TRUE(toBool(v(R"({"v": true})")));
    for (const char* json : {R"({"v": "true"})", R"({"v": 1})", R"({"v": false})", R"({})"}) {
        EXPECT_FALSE(toBool(v(json))) << json;
    }
}

TEST(JsonUtils, ShapeHelpersNoteWrongShapesButAcceptAbsence) {
    ReadIssues issues;
    const QJsonObject json = obj(R"({"o": [], "a": {}, "t": 3, "n": null})");
    EXPECT_FALSE(objectAt(json, QLatin1String("o"), &issues));
    EXPECT_TRUE(arrayAt(json, QLatin1String("a"), &issues).isEmpty());
    EXPECT_FALSE(textAt(json, QLatin1String("t"), &issues));
    EXPECT_EQ(issues.count(), 3);

    ReadIssues none;
    EXPECT_FALSE(objectAt(json, QLatin1String("n"), &none));
    EXPECT_FALSE(textAt(json, QLatin1String("missing"), &none));
    EXPECT_TRUE(none.isEmpty());
}

TEST(JsonUtils, ReadIssuesKeepOnlyTheFirstFaultsButCountAll) {
    ReadIssues issues;
    for (int i = 0; i < 1000; ++i) issues.note(QString::number(i));
    EXPECT_EQ(issues.count(), 1000);
    EXPECT_LT(issues.faults().size(), 100);
    EXPECT_EQ(issues.faults().first(), QStringLiteral("0"));
}

TEST(FileSize, FormatsWithTheUnitChosenAfterRounding) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {1048576, "1 MB"},
        {1572864, "1.5 MB"},
        {1048500, "1 MB"},     // 1023.9 KB rounds to 1024, so one MB
        {1073731174, "1 GB"},  // 1023.99 MB
        {5368709120, "5 GB"},
        {1099511627776, "1 TB"},
        {1125899906842624, "1024 TB"},  // no unit above TB
        {std::numeric_limits<qint64>::max(), "8388608 TB"},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(formatFileSize(bytes), QString::fromLatin1(expected)) << bytes;
    }
}

}  // namespace
