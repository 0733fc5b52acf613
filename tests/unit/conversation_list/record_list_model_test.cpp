/*
 * Checks that a list model reaches a new list through insert, remove, move and data-change signals
 * that a view can follow step by step. A small model over id and value rows is driven by setRows,
 * while signal spies count the steps and QAbstractItemModelTester stops the run on an inconsistent
 * sequence. A mirror rebuilds the rows from the signals alone, so it also shows whether the model
 * holds the right rows at the moment each signal is sent. Spies and mirror see only what is
 * emitted after they connect, so they are set up before the setRows call under test.
 */
#include "viewmodels/record_list_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "test_support.h"

namespace {

struct Row {
    QString id;
    int value = 0;
    // Compares id and value, so comparing two lists catches a stale value as well as a wrong
    // order.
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
    // The id alone identifies a record: b with value 0 and b with value 7 are one row whose data
    // changed, not a removal and an insertion.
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
    // Filled before the spies exist, so the signals of this first change are not counted.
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

// In "mixed", b and d go as two separate runs, f moves to the front of a, c, e, and z and x enter
// at two separate places: 2 removals, 1 move, 2 insertions. "narrowScattered" drops a, c and the
// run efg, hence 3 removals. "reverse" needs 3 moves for 4 rows because one row can stay put.
INSTANTIATE_TEST_SUITE_P(Cases, RecordListModelDiff,
                         ::testing::Values(DiffCase{"append", "abc", "abcd", 1, 0, 0},
                                           DiffCase{"prependPage", "cde", "abcde", 1, 0, 0},
                                           DiffCase{"moveToFront", "abcde", "dabce", 0, 0, 1},
                                           DiffCase{"removeMiddleRuns", "abcdef", "adf", 0, 2, 0},
                                           DiffCase{"narrowScattered", "abcdefgh", "bdh", 0, 3, 0},
                                           DiffCase{"narrowThenNew", "abcdef", "bdz", 1, 3, 0},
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
    // The ids stay equal and only b differs, so row 1 is the one row to announce.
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
    // Both a rows share a key, so the key cannot tell which one went; the result must still be b,
    // then a.
    model.setRows(rows(QStringLiteral("ba")));
    EXPECT_EQ(model.rows(), rows(QStringLiteral("ba")));
}

// A view that keeps its own copy of the rows from the signals alone, reading each row when it
// is announced, as a list view does.
class Mirror : public QObject {
public:
    // Starts empty and copies nothing from the model, so it has to be attached before the model
    // gets its first rows.
    explicit Mirror(RowModel& model) : m_model(model) {
        // Goes upwards so that each row lands at its final index, and reads the model inside the
        // signal, when it must already show the new rows.
        connect(&model, &QAbstractItemModel::rowsInserted, this, [this](auto, int first, int last) {
            for (int i = first; i <= last; ++i) rows.insert(i, read(i));
        });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [this](auto, int first, int last) { rows.remove(first, last - first + 1); });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [this](auto, int from, int, auto, int to) {
                    // Qt gives the destination as the row to insert before, counted before the
                    // move, while QList::move wants the final index. Moving row 1 to before row 4
                    // therefore becomes move(1, 3); an upward move needs no correction. The end of
                    // the moved range is ignored, so this follows moves of one row at a time.
                    rows.move(from, to > from ? to - 1 : to);
                });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& first, const QModelIndex& last) {
                    for (int i = first.row(); i <= last.row(); ++i) rows[i] = read(i);
                });
    }
    QList<Row> rows;

private:
    Row read(int i) const {
        return {m_model.data(m_model.index(i), Qt::DisplayRole).toString(),
                m_model.data(m_model.index(i), Qt::UserRole).toInt()};
    }
    RowModel& m_model;
};

// Random filters, reorders and value changes: what a view reads while each change is
// signalled adds up to the model's own rows, whatever path the change took.
TEST(RecordListModel, ViewsReadTheRightRowsDuringEveryChange) {
    RowModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Mirror mirror(model);
    const QString universe = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    // A fixed seed gives the same numbers on every run, so a failing step can be reproduced.
    quint32 seed = 7;
    auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        // Takes the upper half because the low bits of such a generator repeat after short
        // periods.
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 400; ++step) {
        QList<Row> target;
        for (const QChar c : universe) {
            // Keeps about two thirds of the ids, each with value 0 or 1, so consecutive targets
            // differ in scattered removals, insertions and values.
            if (next(3) != 0) target.append({QString(c), int(next(2))});
        }
        const quint32 kind = next(4);
        if (kind == 0) {
            for (int k = 0; k < 3 && target.size() > 1; ++k)
                target.move(int(next(quint32(target.size()))), int(next(quint32(target.size()))));
        }
        // Filters keep the records as they are.
        const bool sameRecords = kind == 1;
        // The flag passed to setRows below must be true of the data: ids already in the model take
        // their current value, while ids new to it keep the random one.
        if (sameRecords) {
            for (Row& r : target) {
                for (const Row& shown : model.rows())
                    if (shown.id == r.id) r.value = shown.value;
            }
        }
        model.setRows(target, 0, sameRecords);
        // Stops at the first mismatch, since each step starts from the rows the previous one left.
        ASSERT_EQ(model.rows(), target) << "step " << step;
        ASSERT_EQ(mirror.rows, target) << "step " << step;
    }
}

}  // namespace
