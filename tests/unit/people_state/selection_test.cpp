#include <gtest/gtest.h>

#include <QSignalSpy>

#include "test_support.h"
#include "viewmodels/message_selection_vm.h"

namespace {

// m00 … m49 in display order.
QStringList messageIds(int n = 50) {
    QStringList ids;
    for (int i = 0; i < n; ++i) ids << QStringLiteral("m%1").arg(i, 2, 10, QChar(u'0'));
    return ids;
}

QStringList slice(const QStringList& ids, int from, int to) {
    return ids.mid(from, to - from + 1);
}

}  // namespace

class SelectionTest : public ::testing::Test {
protected:
    QStringList ids = messageIds();
    int limit = 20;
    MessageSelectionVM vm{[this] { return limit; }};
    QSignalSpy changes{&vm, &MessageSelectionVM::selectionChanged};
};

TEST_F(SelectionTest, ToggleStopsAtTheLimitAndAddsAgainAfterADeselection) {
    vm.start(ids[0]);
    for (int i = 1; i < 20; ++i) ASSERT_TRUE(vm.toggle(ids[i]));
    EXPECT_FALSE(vm.toggle(ids[20]));
    EXPECT_EQ(vm.selectedIds(), slice(ids, 0, 19));
    EXPECT_EQ(vm.anchorId(), ids[19]);
    EXPECT_EQ(changes.count(), 20);

    EXPECT_TRUE(vm.toggle(ids[5]));  // off
    EXPECT_EQ(vm.anchorId(), ids[19]);
    EXPECT_TRUE(vm.toggle(ids[20]));
    EXPECT_EQ(vm.count(), 20);
    EXPECT_EQ(vm.selectedIds().last(), ids[20]);

    // The limit is read at each use: the server lowered it.
    limit = 3;
    vm.clear();
    vm.start(ids[0]);
    EXPECT_TRUE(vm.toggle(ids[1]));
    EXPECT_TRUE(vm.toggle(ids[2]));
    EXPECT_FALSE(vm.toggle(ids[3]));
}

TEST_F(SelectionTest, RangeFromTheAnchorStopsAtTheLimit) {
    vm.start(ids[3]);
    changes.clear();
    EXPECT_FALSE(vm.selectRange(ids, ids[30]));
    EXPECT_EQ(vm.selectedIds(), slice(ids, 3, 22));
    EXPECT_EQ(vm.anchorId(), ids[30]);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(SelectionTest, RangeKeepsDisplayOrderBackwardsAndSkipsSelectedIds) {
    vm.start(ids[10]);
    vm.toggle(ids[7]);
    EXPECT_TRUE(vm.selectRange(ids, ids[5]));  // anchor is now m07
    EXPECT_EQ(vm.selectedIds(), (QStringList{ids[10], ids[7], ids[5], ids[6]}));
    EXPECT_EQ(vm.anchorId(), ids[5]);

    // On a selected id the range acts as a toggle: it goes off, the anchor stays.
    EXPECT_TRUE(vm.selectRange(ids, ids[10]));
    EXPECT_FALSE(vm.isSelected(ids[10]));
    EXPECT_EQ(vm.anchorId(), ids[5]);

    // An anchor that is no longer shown also falls back to a toggle.
    EXPECT_TRUE(vm.selectRange(slice(ids, 20, 49), ids[30]));
    EXPECT_EQ(vm.selectedIds(), (QStringList{ids[7], ids[5], ids[6], ids[30]}));
}

TEST_F(SelectionTest, SelectAllFillsUpToTheLimitInOrder) {
    for (int i : {40, 2, 17, 33, 8}) vm.toggle(ids[i]);
    changes.clear();
    EXPECT_FALSE(vm.selectAll(ids));
    ASSERT_EQ(vm.count(), 20);
    QStringList expected{ids[40], ids[2], ids[17], ids[33], ids[8]};
    for (int i : {0, 1, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16}) expected << ids[i];
    EXPECT_EQ(vm.selectedIds(), expected);
    EXPECT_EQ(changes.count(), 1);

    // Everything already selected: true, nothing published.
    EXPECT_TRUE(vm.selectAll(slice(ids, 0, 4)));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(SelectionTest, RetainAndClearPublishOnlyRealChanges) {
    vm.start(ids[1]);
    vm.toggle(ids[2]);
    vm.toggle(ids[3]);
    changes.clear();

    vm.retain(ids);
    EXPECT_EQ(changes.count(), 0);
    vm.retain({ids[3], ids[1], ids[9]});
    EXPECT_EQ(vm.selectedIds(), (QStringList{ids[1], ids[3]}));
    EXPECT_EQ(changes.count(), 1);

    vm.clear();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(vm.anchorId());
    vm.clear();
    EXPECT_EQ(changes.count(), 2);
    // Without an anchor a range is a plain toggle.
    EXPECT_TRUE(vm.selectRange(ids, ids[9]));
    EXPECT_EQ(vm.selectedIds(), QStringList{ids[9]});
}
