#include "viewmodels/record_list_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "test_support.h"

namespace {

struct Row {
    QString id;
    int value = 0;
    bool operator==(const Row&) const = default;
};

class RowModel : public RecordListModel<Row> {
public:
    QVariant data(const QModelIndex& index, int role) const override {
        const Row* row = rowAt(index.row());
        if (!row) return {};
        if (role == Qt::DisplayRole) return row->id;
        return role == Qt::UserRole ? QVariant(row->value) : QVariant();
    }

protected:
    QString keyOf(const Row& row) const override { return row.id; }
};

QList<Row> rows(const QString& ids, int value = 0) {
    QList<Row> out;
    for (const QChar c : ids) out.append({QString(c), value});
    return out;
}

struct DiffCase {
    const char* name;
    const char* from;
    const char* to;
    int inserts;  // begin/end pairs of each kind the change may take
    int removes;
    int moves;
};

class RecordListModelDiff : public ::testing::TestWithParam<DiffCase> {};

// Every change keeps the view's rows (no reset) and takes the fewest plain steps for the usual
// cases: a new message moves one row up, a page of history is one insertion.
TEST_P(RecordListModelDiff, ReachesTheNewListWithoutReset) {
    const DiffCase& c = GetParam();
    RowModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(rows(QString::fromLatin1(c.from)));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    const QList<Row> target = rows(QString::fromLatin1(c.to));
    model.setRows(target);
    EXPECT_EQ(model.rows(), target);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), c.inserts);
    EXPECT_EQ(removed.count(), c.removes);
    EXPECT_EQ(moved.count(), c.moves);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordListModelDiff,
                         ::testing::Values(DiffCase{"append", "abc", "abcd", 1, 0, 0},
                                           DiffCase{"prependPage", "cde", "abcde", 1, 0, 0},
                                           DiffCase{"moveToFront", "abcde", "dabce", 0, 0, 1},
                                           DiffCase{"removeMiddleRuns", "abcdef", "adf", 0, 2, 0},
                                           DiffCase{"clear", "abc", "", 0, 1, 0},
                                           DiffCase{"fromEmpty", "", "xyz", 1, 0, 0},
                                           DiffCase{"reverse", "abcd", "dcba", 0, 0, 3},
                                           DiffCase{"mixed", "abcdef", "fzaxce", 2, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordListModel, ChangedRowsSignalDataChangedOnly) {
    RowModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(rows(QStringLiteral("abc")));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QList<Row> next = rows(QStringLiteral("abc"));
    next[1].value = 7;
    model.setRows(next);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(model.data(model.index(1), Qt::UserRole).toInt(), 7);
}

// A faulty list with a repeated id still shows every row.
TEST(RecordListModel, RepeatedKeysAreKeptApart) {
    RowModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(rows(QStringLiteral("aba")));
    EXPECT_EQ(model.rowCount(), 3);
    model.setRows(rows(QStringLiteral("ba")));
    EXPECT_EQ(model.rows(), rows(QStringLiteral("ba")));
}

}  // namespace
