#include "viewmodels/chat_rows_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QRandomGenerator>

#include "viewmodels/chat_messages_model.h"

namespace {

MessageDto at(const QString& id, const QDateTime& sentAt) {
    MessageDto m;
    m.id = id;
    m.sentAt = sentAt;
    m.content = id;
    return m;
}

// What a view that only listens to the signals would show: ids and separators per row.
struct ViewMirror {
    QStringList ids;
    QList<bool> separators;

    explicit ViewMirror(ChatRowsModel& model) {
        auto read = [&model, this](int first, int last) {
            for (int r = first; r <= last; ++r) {
                ids[r] = model.index(r).data(ChatMessagesModel::IdRole).toString();
                separators[r] = model.index(r).data(ChatRowsModel::kStartsDayRole).toBool();
            }
        };
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this, read](const QModelIndex&, int first, int last) {
                             for (int r = first; r <= last; ++r) {
                                 ids.insert(r, QString());
                                 separators.insert(r, false);
                             }
                             read(first, last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             ids.remove(first, last - first + 1);
                             separators.remove(first, last - first + 1);
                         });
        QObject::connect(
            &model, &QAbstractItemModel::rowsMoved,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                const int n = last - first + 1;
                const QStringList movedIds = ids.mid(first, n);
                const QList<bool> movedSeps = separators.mid(first, n);
                ids.remove(first, n);
                separators.remove(first, n);
                const int to = destination > first ? destination - n : destination;
                for (int i = 0; i < n; ++i) {
                    ids.insert(to + i, movedIds[i]);
                    separators.insert(to + i, movedSeps[i]);
                }
            });
        QObject::connect(
            &model, &QAbstractItemModel::dataChanged,
            [read](const QModelIndex& tl, const QModelIndex& br) { read(tl.row(), br.row()); });
    }
};

// The truth: newest first, a separator on the oldest message and on each change of day.
void expectMatches(const ViewMirror& view, const QList<MessageDto>& oldestFirst) {
    QStringList ids;
    QList<bool> separators;
    for (qsizetype i = oldestFirst.size() - 1; i >= 0; --i) {
        ids << oldestFirst[i].id;
        separators << (i == 0 || oldestFirst[i].sentAt.toLocalTime().date() !=
                                     oldestFirst[i - 1].sentAt.toLocalTime().date());
    }
    ASSERT_EQ(view.ids, ids);
    EXPECT_EQ(view.separators, separators);
}

TEST(ChatRowsModel, SeparatorsFallOnTheFirstMessageAndOnEveryNewLocalDay) {
    const QDateTime late(QDate(2026, 3, 14), QTime(23, 59), Qt::LocalTime);
    EXPECT_TRUE(ChatRowsModel::startsDay(late, QDateTime()));
    EXPECT_TRUE(ChatRowsModel::startsDay(late.addSecs(120), late));          // 00:01 next day
    EXPECT_FALSE(ChatRowsModel::startsDay(late, late.addSecs(-23 * 3600)));  // 00:59 same day
}

TEST(ChatRowsModel, ViewsFollowEveryChangeNewestFirstWithTheirSeparators) {
    ChatMessagesModel source;
    ChatRowsModel rows;
    rows.setSource(&source);
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ViewMirror view(rows);

    // Messages four hours apart cross days now and then.
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0), Qt::LocalTime);
    QList<MessageDto> list;
    int next = 0;
    auto fresh = [&](int slot) {
        return at(QStringLiteral("m%1").arg(next++), start.addSecs(qint64(slot) * 4 * 3600));
    };
    for (int i = 0; i < 6; ++i) list << fresh(10 + i);
    source.setRows(list);
    expectMatches(view, list);

    QRandomGenerator random(7);
    for (int step = 0; step < 300; ++step) {
        switch (random.bounded(5)) {
            case 0:  // an older page in front
                for (int i = random.bounded(1, 4); i > 0; --i)
                    list.prepend(fresh(list.isEmpty() ? 0 : -int(random.bounded(1, 3)) - step));
                std::sort(list.begin(), list.end(), [](const MessageDto& x, const MessageDto& y) {
                    return x.sentAt < y.sentAt;
                });
                break;
            case 1:  // a new message
                list.append(fresh(40 + step));
                break;
            case 2:  // one goes
                if (!list.isEmpty()) list.removeAt(random.bounded(int(list.size())));
                break;
            case 3:  // the echo moves a message to the end with a later time
                if (list.size() > 1) {
                    MessageDto m = list.takeAt(random.bounded(int(list.size())));
                    m.sentAt = list.last().sentAt.addSecs(qint64(random.bounded(2)) * 20 * 3600);
                    list.append(m);
                }
                break;
            default:  // an edit of the time of the oldest
                if (!list.isEmpty()) list.first().sentAt = list.first().sentAt.addDays(-1);
                break;
        }
        source.setRows(list);
        expectMatches(view, list);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
