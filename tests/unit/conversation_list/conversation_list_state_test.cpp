#include "viewmodels/conversation_list_state.h"

#include <gtest/gtest.h>

namespace {

ConversationDto conversation(const char* id) {
    ConversationDto dto;
    dto.id = QString::fromLatin1(id);
    return dto;
}

// A state where every field differs from the initial one, so a field that is lost shows.
ConversationListState loadedWithError() {
    ConversationListState state;
    state.conversations = {conversation("a"), conversation("b")};
    state.filtered = {conversation("b")};
    state.searchText = QStringLiteral("bình");
    state.isLoading = false;
    state.error = QStringLiteral("Mất kết nối");
    return state;
}

TEST(ConversationListState, StartsLoadingWithNothingShown) {
    const ConversationListState state;
    EXPECT_TRUE(state.conversations.isEmpty());
    EXPECT_TRUE(state.filtered.isEmpty());
    EXPECT_TRUE(state.searchText.isEmpty());
    EXPECT_TRUE(state.isLoading);
    EXPECT_FALSE(state.error.has_value());
}

TEST(ConversationListState, CopyWithReplacesOnlyTheGivenFieldsAndClearsTheError) {
    const ConversationListState before = loadedWithError();

    ConversationListState expected = before;
    expected.error.reset();
    EXPECT_EQ(before.copyWith({}), expected);

    expected.searchText = QStringLiteral("an");
    EXPECT_EQ(before.copyWith({.searchText = QStringLiteral("an")}), expected);

    expected = before;
    expected.conversations = {conversation("c")};
    expected.filtered.clear();
    expected.isLoading = true;
    expected.error.reset();
    EXPECT_EQ(before.copyWith({.conversations = QList<ConversationDto>{conversation("c")},
                               .filtered = QList<ConversationDto>{},
                               .isLoading = true}),
              expected);
}

TEST(ConversationListState, CopyWithKeepsAGivenError) {
    const ConversationListState before = loadedWithError();
    const ConversationListState after =
        before.copyWith({.isLoading = false, .error = QStringLiteral("Hết thời gian chờ")});
    EXPECT_EQ(after.error, QStringLiteral("Hết thời gian chờ"));
    EXPECT_EQ(after.conversations, before.conversations);
    EXPECT_FALSE(after.isLoading);
}

}  // namespace
