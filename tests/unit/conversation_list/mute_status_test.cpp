#include <gtest/gtest.h>

#include "viewmodels/conversation_info_vm.h"

namespace {

QDateTime local(int day, int hour) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0));
}

// The tooltip of a muted conversation: the time alone on the same day, the date too otherwise,
// and its own words for "until turned back on".
TEST(MuteStatus, NamesTheEndOfTheMute) {
    struct Case {
        QDateTime now;
        QDateTime end;
        QString text;
    };
    const Case cases[] = {
        {local(10, 10), local(10, 11), QStringLiteral("Tắt đến 11:00")},
        {local(10, 20), local(11, 4), QStringLiteral("Tắt đến 04:00 11/03")},
        {local(10, 20), ConversationInfoVM::untilTurnedOn(),
         QStringLiteral("Đã tắt đến khi bật lại")},
        {local(10, 20), QDateTime(QDate(9999, 12, 31), QTime(0, 0)).toLocalTime(),
         QStringLiteral("Đã tắt đến khi bật lại")},
    };
    for (const Case& c : cases) {
        ConversationDto conversation;
        conversation.muteEndsAt = c.end;
        EXPECT_EQ(ConversationInfoVM::muteStatus(conversation, c.now), c.text)
            << c.end.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(ConversationInfoVM::muteStatus(ConversationDto{}, local(10, 10)), QString());
}

}  // namespace
