#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>

// The non-template part of `RecordListModel`: the row count for QML.
class RecordListModelBase : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return rowCount(); }

Q_SIGNALS:
    void countChanged();
};

// A list model over value records, each with a unique key. `setRows` reaches the new list by row
// removals, moves, insertions and dataChanged only, never a reset, so views keep their scroll
// position and current item.
template <typename T>
class RecordListModel : public RecordListModelBase {
public:
    using RecordListModelBase::RecordListModelBase;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    const QList<T>& rows() const { return m_rows; }
    const T* rowAt(int row) const {
        return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
    }

    // `unchangedHead` is how many leading rows the caller knows to be the same in `next` as
    // shown (one row appended to a long list): they are neither compared nor signalled.
    void setRows(const QList<T>& next, qsizetype unchangedHead = 0) {
        const qsizetype before = m_rows.size();
        const qsizetype common = std::min(before, next.size());
        const QList<T>& rows = m_rows;
        Q_ASSERT(unchangedHead >= 0 && unchangedHead <= common);
        // Rows whose keys stay in place at either end are only compared: the usual change (a row
        // added, changed or removed near one end of a long list) then costs one pass and no
        // hashing. Only the rows between them are diffed by key.
        qsizetype head = std::clamp<qsizetype>(unchangedHead, 0, common);
        for (; head < common; ++head) {
            if (rows[head] == next[head]) continue;
            if (keyOf(rows[head]) != keyOf(next[head])) break;
            replaceRow(int(head), next[head]);
        }
        qsizetype tail = 0;
        for (; tail < common - head; ++tail) {
            const qsizetype at = before - 1 - tail;
            const T& now = next[next.size() - 1 - tail];
            if (rows[at] == now) continue;
            if (keyOf(rows[at]) != keyOf(now)) break;
            replaceRow(int(at), now);
        }
        if (head < before - tail || head < next.size() - tail)
            diffMiddle(int(head), int(before - head - tail),
                       next.mid(head, next.size() - head - tail));
        if (before != m_rows.size()) Q_EMIT countChanged();
    }

protected:
    virtual QString keyOf(const T& row) const = 0;

private:
    // Turns the `count` rows from `offset` into `next` by removals, moves and insertions.
    void diffMiddle(int offset, int count, const QList<T>& next) {
        const QStringList nextKeys = uniqueKeys(next);
        const QSet<QString> wanted(nextKeys.cbegin(), nextKeys.cend());

        // Removals, as contiguous runs from the end.
        QStringList keys = uniqueKeys(m_rows.mid(offset, count));
        for (int end = int(keys.size()) - 1; end >= 0;) {
            if (wanted.contains(keys[end])) {
                --end;
                continue;
            }
            int start = end;
            while (start > 0 && !wanted.contains(keys[start - 1])) --start;
            beginRemoveRows({}, offset + start, offset + end);
            m_rows.remove(offset + start, end - start + 1);
            keys.remove(start, end - start + 1);
            endRemoveRows();
            end = start - 1;
        }

        // Walk the new order: keep, move up or insert runs.
        QSet<QString> present(keys.cbegin(), keys.cend());
        for (int i = 0; i < nextKeys.size();) {
            if (i < keys.size() && keys[i] == nextKeys[i]) {
                setRow(offset + i, next[i]);
                ++i;
                continue;
            }
            if (present.contains(nextKeys[i])) {
                const int from = int(keys.indexOf(nextKeys[i], i));
                beginMoveRows({}, offset + from, offset + from, {}, offset + i);
                m_rows.move(offset + from, offset + i);
                keys.move(from, i);
                endMoveRows();
                setRow(offset + i, next[i]);
                ++i;
                continue;
            }
            int end = i;
            while (end + 1 < nextKeys.size() && !present.contains(nextKeys[end + 1])) ++end;
            beginInsertRows({}, offset + i, offset + end);
            for (int k = i; k <= end; ++k) {
                m_rows.insert(offset + k, next[k]);
                keys.insert(k, nextKeys[k]);
            }
            endInsertRows();
            i = end + 1;
        }
    }
    void setRow(int i, const T& value) {
        if (m_rows[i] == value) return;
        replaceRow(i, value);
    }
    void replaceRow(int i, const T& value) {
        m_rows[i] = value;
        const QModelIndex at = index(i);
        Q_EMIT dataChanged(at, at);
    }
    // Keys made unique by counting repeats, so a faulty list with a duplicate id still diffs.
    QStringList uniqueKeys(const QList<T>& rows) const {
        QStringList out;
        out.reserve(rows.size());
        QHash<QString, int> seen;
        for (const T& row : rows) {
            const QString key = keyOf(row);
            const int n = seen[key]++;
            out.append(n == 0 ? key : key + u'\x1f' + QString::number(n));
        }
        return out;
    }

    QList<T> m_rows;
};
