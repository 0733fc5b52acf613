// Quiet hours on a clock of the test's own: pauses, the daily period over midnight, and what a
// restart keeps.
#include <gtest/gtest.h>

#include "platform/preferences.h"
#include "viewmodels/quiet_hours_vm.h"

namespace {

QDateTime at(int day, int hour, int minute) {
    return QDateTime(QDate(2027, 1, day), QTime(hour, minute));
}

class QuietHours : public ::testing::Test {
protected:
    std::unique_ptr<QuietHoursVM> make() {
        return std::make_unique<QuietHoursVM>(prefs, [this] { return now; });
    }
    MemoryPreferences prefs;
    QDateTime now = at(4, 15, 20);
};

TEST_F(QuietHours, APauseForAnHourEndsAfterItAndSurvivesARestart) {
    auto quiet = make();
    EXPECT_FALSE(quiet->quiet());
    EXPECT_EQ(quiet->statusText(), "Đang nhận thông báo");
    quiet->pauseForOneHour();
    EXPECT_TRUE(quiet->quiet());
    EXPECT_EQ(quiet->statusText(), "Tạm dừng đến 16:20");
    EXPECT_TRUE(quiet->isQuietAt(at(4, 16, 19)));
    EXPECT_FALSE(quiet->isQuietAt(at(4, 16, 20)));

    now = at(4, 15, 50);
    EXPECT_TRUE(make()->quiet());  // a new start keeps the pause
    now = at(4, 16, 21);
    EXPECT_FALSE(make()->quiet());
    EXPECT_FALSE(make()->paused());

    now = at(4, 15, 30);
    quiet->resume();
    EXPECT_FALSE(quiet->quiet());
    EXPECT_FALSE(make()->quiet());
}

TEST_F(QuietHours, UntilTomorrowMorningMeansTheComingMorning) {
    EXPECT_EQ(QuietHoursVM::morningAfter(at(4, 15, 20)), at(5, 8, 0));
    EXPECT_EQ(QuietHoursVM::morningAfter(at(4, 23, 59)), at(5, 8, 0));
    EXPECT_EQ(QuietHoursVM::morningAfter(at(4, 2, 30)), at(4, 8, 0));  // after midnight
    EXPECT_EQ(QuietHoursVM::morningAfter(at(4, 8, 30)), at(5, 8, 0));
    auto quiet = make();
    quiet->pauseUntilTomorrowMorning();
    EXPECT_EQ(quiet->statusText(), "Tạm dừng đến 08:00 sáng mai");
    EXPECT_TRUE(quiet->isQuietAt(at(5, 7, 59)));
    EXPECT_FALSE(quiet->isQuietAt(at(5, 8, 0)));
}

TEST_F(QuietHours, TheDailyPeriodRunsOverMidnightAndIsKept) {
    const struct {
        int minutes, start, end;
        bool in;
    } cases[] = {
        {22 * 60, 22 * 60, 7 * 60, true},
        {23 * 60 + 59, 22 * 60, 7 * 60, true},
        {0, 22 * 60, 7 * 60, true},
        {7 * 60 - 1, 22 * 60, 7 * 60, true},
        {7 * 60, 22 * 60, 7 * 60, false},
        {12 * 60, 22 * 60, 7 * 60, false},
        {12 * 60, 12 * 60, 13 * 60, true},
        {13 * 60, 12 * 60, 13 * 60, false},
        {11 * 60 + 59, 12 * 60, 13 * 60, false},
        {9 * 60, 9 * 60, 9 * 60, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuietHoursVM::inPeriod(c.minutes, c.start, c.end), c.in)
            << c.minutes << " in " << c.start << "-" << c.end;

    auto quiet = make();
    EXPECT_FALSE(quiet->dailyEnabled());  // off until the user sets it
    EXPECT_EQ(quiet->periodText(), "22:00 – 07:00");
    EXPECT_FALSE(quiet->setDailyPeriod(-1, 60));
    EXPECT_FALSE(quiet->setDailyPeriod(60, 24 * 60));
    ASSERT_TRUE(quiet->setDailyPeriod(21 * 60 + 30, 6 * 60 + 45));
    EXPECT_FALSE(quiet->isQuietAt(at(4, 23, 0)));
    quiet->setDailyEnabled(true);
    EXPECT_TRUE(quiet->isQuietAt(at(4, 23, 0)));
    EXPECT_TRUE(quiet->isQuietAt(at(5, 6, 44)));
    EXPECT_FALSE(quiet->isQuietAt(at(5, 6, 45)));
    now = at(4, 22, 0);
    EXPECT_EQ(quiet->statusText(), "Giờ yên lặng đến 06:45");

    auto again = make();
    EXPECT_TRUE(again->dailyEnabled());
    EXPECT_EQ(again->periodText(), "21:30 – 06:45");
    // Stored values someone edited by hand fall back to the default period.
    prefs.setValue(QuietHoursVM::kDailyStartKey, "25:99");
    EXPECT_EQ(make()->periodText(), "22:00 – 07:00");
    prefs.setValue(QuietHoursVM::kPausedUntilKey, "not a time");
    EXPECT_FALSE(make()->paused());
}

}  // namespace
