#include <gtest/gtest.h>

#include "viewmodels/conversation_list_model.h"

namespace {

TEST(ConversationListNavigationTest, KeysMoveInTheShownOrderAndFindUnreadRows) {
    ConversationListModel model;
    QList<ConversationDto> rows;
    for (const auto& [id, unread] : {std::pair{"a", 0}, {"b", 2}, {"c", 0}, {"d", 5}}) {
        ConversationDto c;
        c.id = QString::fromLatin1(id);
        c.unreadCount = unread;
        rows << c;
    }
    model.setRows(rows);

    struct Case {
        const char* from;
        int step;
        bool unreadOnly;
        bool wrap;
        const char* to;
    };
    const Case cases[] = {
        {"b", +1, false, false, "c"}, {"b", -1, false, false, "a"}, {"d", +1, false, false, ""},
        {"d", +1, false, true, "a"},  {"a", -1, false, true, "d"},  {"", +1, false, false, "a"},
        {"", -1, false, false, "d"},  {"a", +1, true, false, "b"},  {"b", +1, true, false, "d"},
        {"d", +1, true, false, ""},   {"d", +1, true, true, "b"},   {"d", -1, true, false, "b"},
        {"c", -1, true, false, "b"},  {"zz", +1, true, false, "b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(model.neighbourOf(QString::fromLatin1(c.from), c.step, c.unreadOnly, c.wrap),
                  QString::fromLatin1(c.to))
            << c.from << " step " << c.step << (c.unreadOnly ? " unread" : "")
            << (c.wrap ? " wrap" : "");
    }

    // Alone in the list, the only unread row is no move.
    model.setRows({rows[1]});
    EXPECT_EQ(model.neighbourOf(QStringLiteral("b"), +1, true, true), QString());
}

}  // namespace
