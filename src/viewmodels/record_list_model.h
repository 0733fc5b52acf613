#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>
#include <utility>
#include <vector>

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
// position and current item. Owners that know what changed use the in-place operations instead
// (`replaceAt`, `moveRow`, `insertAt`, `removeAt`), which cost no comparison of the whole list.
//
// Scattered removals and insertions (a search filter) run over a gap in the storage: rows before
// the gap are final, rows after it are not yet moved, and every row a view reads while a change
// is signalled is found through the gap. Each change then moves every record at most once,
// instead of shifting the tail once per run.
template <typename T>
class RecordListModel : public RecordListModelBase {
public:
    using RecordListModelBase::RecordListModelBase;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size() - m_gapSize);
    }
    // The rows as shown; never called while a change is being signalled.
    const QList<T>& rows() const {
        Q_ASSERT(m_gapSize == 0);
        return m_rows;
    }
    const T* rowAt(int row) const {
        if (row < 0 || row >= rowCount()) return nullptr;
        return &m_rows[row < m_gapAt ? row : row + m_gapSize];
    }

    // `unchangedHead` is how many leading rows the caller knows to be the same in `next` as
    // shown (one row appended to a long list): they are neither compared nor signalled. With
    // `sameRecords`, a row whose key is shown already is known to be unchanged (a new filter
    // over the same records) and is not compared either.
    void setRows(const QList<T>& next, qsizetype unchangedHead = 0, bool sameRecords = false) {
        m_sameRecords = sameRecords;
        const qsizetype before = m_rows.size();
        const qsizetype common = std::min(before, next.size());
        Q_ASSERT(unchangedHead >= 0 && unchangedHead <= common);
        // Rows whose keys stay in place at either end are only compared: the usual change (a row
        // added, changed or removed near one end of a long list) then costs one pass and no
        // hashing. Only the rows between them are diffed by key.
        qsizetype head = std::clamp<qsizetype>(unchangedHead, 0, common);
        for (; head < common; ++head) {
            if (keyOf(m_rows[head]) != keyOf(next[head])) break;
            setRow(int(head), next[head]);
        }
        qsizetype tail = 0;
        for (; tail < common - head; ++tail) {
            const qsizetype at = before - 1 - tail;
            const T& now = next[next.size() - 1 - tail];
            if (keyOf(m_rows[at]) != keyOf(now)) break;
            setRow(int(at), now);
        }
        if (head < before - tail || head < next.size() - tail)
            diffMiddle(head, before - head - tail, next, head, next.size() - head - tail);
        m_sameRecords = false;
        if (before != m_rows.size()) Q_EMIT countChanged();
    }

    // The row whose key is `key`, or -1.
    int indexOfKey(const QString& key) const {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (keyOf(m_rows[i]) == key) return int(i);
        }
        return -1;
    }
    void replaceAt(int i, const T& value) {
        if (i < 0 || i >= m_rows.size() || m_rows[i] == value) return;
        replaceRow(i, value);
    }
    void moveRow(int from, int to) {
        if (from == to || from < 0 || to < 0 || from >= m_rows.size() || to >= m_rows.size())
            return;
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        m_rows.move(from, to);
        endMoveRows();
    }
    void insertAt(int i, const T& value) {
        if (indexOfKey(keyOf(value)) >= 0) m_keysUnique = false;
        i = std::clamp(i, 0, int(m_rows.size()));
        beginInsertRows({}, i, i);
        m_rows.insert(i, value);
        endInsertRows();
        Q_EMIT countChanged();
    }
    void removeAt(int i) {
        if (i < 0 || i >= m_rows.size()) return;
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
        Q_EMIT countChanged();
    }

protected:
    virtual QString keyOf(const T& row) const = 0;

private:
    // Turns the `count` rows from `offset` into the `nextCount` rows of `next` from `nextFrom`.
    void diffMiddle(qsizetype offset, qsizetype count, const QList<T>& next, qsizetype nextFrom,
                    qsizetype nextCount) {
        if (narrowed(offset, count, next, nextFrom, nextCount)) return;
        // With unique keys on both sides (the usual case), each key is hashed once.
        QStringList nextKeys;
        nextKeys.reserve(nextCount);
        for (qsizetype i = nextFrom; i < nextFrom + nextCount; ++i) nextKeys.append(keyOf(next[i]));
        QSet<QString> wanted(nextKeys.cbegin(), nextKeys.cend());
        QStringList keys;
        if (m_keysUnique && wanted.size() == nextKeys.size()) {
            keys.reserve(count);
            for (qsizetype i = offset; i < offset + count; ++i) keys.append(keyOf(m_rows[i]));
        } else {
            nextKeys = uniqueKeys(next, nextFrom, nextCount);
            wanted = QSet<QString>(nextKeys.cbegin(), nextKeys.cend());
            keys = uniqueKeys(m_rows, offset, count);
        }
        m_keysUnique = true;  // the rows end as `next`, made unique if they were not
        removeUnwanted(offset, keys, [&](qsizetype r) { return wanted.contains(keys[r]); });

        // The rows left keep their order in the new list (a filter widened or narrowed): the
        // missing ones go in over a gap. Otherwise rows move one at a time.
        qsizetype k = 0;
        for (const QString& key : nextKeys) {
            if (k < keys.size() && key == keys[k]) ++k;
        }
        if (k == keys.size()) {
            insertMissing(offset, keys, nextKeys, next, nextFrom);
            return;
        }
        const QSet<QString> present(keys.cbegin(), keys.cend());
        for (int i = 0; i < nextKeys.size();) {
            const int at = int(offset) + i;
            if (i < keys.size() && keys[i] == nextKeys[i]) {
                setRow(at, next[nextFrom + i]);
                ++i;
                continue;
            }
            if (present.contains(nextKeys[i])) {
                const int from = int(keys.indexOf(nextKeys[i], i));
                moveRow(int(offset) + from, at);
                keys.move(from, i);
                setRow(at, next[nextFrom + i]);
                ++i;
                continue;
            }
            int end = i;
            while (end + 1 < nextKeys.size() && !present.contains(nextKeys[end + 1])) ++end;
            beginInsertRows({}, at, int(offset) + end);
            m_rows.insert(at, end - i + 1, T());
            for (int n = i; n <= end; ++n) {
                m_rows[offset + n] = next[nextFrom + n];
                keys.insert(n, nextKeys[n]);
            }
            endInsertRows();
            i = end + 1;
        }
    }

    // A filter narrowed (most keystrokes of a search): the new rows are the old ones less some,
    // in the same order. A walk over both finds them without hashing every key; false, having
    // changed nothing, when the change is another one.
    bool narrowed(qsizetype offset, qsizetype count, const QList<T>& next, qsizetype nextFrom,
                  qsizetype nextCount) {
        if (!m_keysUnique || nextCount >= count) return false;
        QStringList keys;
        keys.reserve(count);
        std::vector<char> kept(size_t(count), 0);
        qsizetype j = 0;
        for (qsizetype i = 0; i < count; ++i) {
            keys.append(keyOf(m_rows[offset + i]));
            if (j < nextCount && keys.last() == keyOf(next[nextFrom + j])) {
                kept[size_t(i)] = 1;
                ++j;
            }
        }
        // Unique old keys matched in order also make the new keys unique.
        if (j < nextCount) return false;
        removeUnwanted(offset, keys, [&](qsizetype r) { return kept[size_t(r)] != 0; });
        for (qsizetype i = 0; i < nextCount; ++i) setRow(int(offset + i), next[nextFrom + i]);
        return true;
    }

    // Removes the rows that `wanted(index)` (an index into the rows from `offset`, as they were)
    // does not keep, front to back over a gap; `keys` keeps the keys of the rows left.
    template <typename Wanted>
    void removeUnwanted(qsizetype offset, QStringList& keys, const Wanted& wanted) {
        qsizetype write = 0;  // rows before it are final
        qsizetype read = 0;   // rows from it on are still where they were
        const qsizetype count = keys.size();
        bool removed = false;
        while (read < count) {
            if (wanted(read)) {
                if (write != read) {
                    m_rows[offset + write] = std::move(m_rows[offset + read]);
                    keys[write] = std::move(keys[read]);
                }
                ++write;
                ++read;
                continue;
            }
            qsizetype end = read;
            while (end < count && !wanted(end)) ++end;
            m_gapAt = offset + write;
            m_gapSize = read - write;
            beginRemoveRows({}, int(offset + write), int(offset + write + end - read - 1));
            m_gapSize = end - write;
            read = end;
            endRemoveRows();
            removed = true;
        }
        if (removed || write != read) {
            // Close the gap: the rows after the diffed range come down once.
            const qsizetype gapEnd = offset + read;
            std::move(m_rows.begin() + gapEnd, m_rows.end(), m_rows.begin() + offset + write);
            m_rows.resize(m_rows.size() - (read - write));
            keys.resize(write);
        }
        m_gapAt = 0;
        m_gapSize = 0;
    }

    // Inserts the rows of `next` whose keys are not `present`, front to back over a gap; the
    // present rows are already in the new order.
    void insertMissing(qsizetype offset, QStringList& keys, const QStringList& nextKeys,
                       const QList<T>& next, qsizetype nextFrom) {
        const qsizetype missing = nextKeys.size() - keys.size();
        if (missing > 0) {
            // Open a gap of `missing` rows at `offset`: the rows after it go up once.
            const qsizetype oldSize = m_rows.size();
            m_rows.resize(oldSize + missing);
            std::move_backward(m_rows.begin() + offset, m_rows.begin() + oldSize, m_rows.end());
        }
        qsizetype gap = missing;
        m_gapAt = offset;
        m_gapSize = gap;
        // The rows present are a subsequence of the new list: a walk over both tells them apart.
        qsizetype k = 0;
        const auto present = [&](qsizetype i) { return k < keys.size() && nextKeys[i] == keys[k]; };
        for (qsizetype i = 0; i < nextKeys.size();) {
            const qsizetype at = offset + i;
            if (present(i)) {
                if (gap > 0) m_rows[at] = std::move(m_rows[at + gap]);
                m_gapAt = at + 1;
                setRow(int(at), next[nextFrom + i]);
                ++i;
                ++k;
                continue;
            }
            qsizetype end = i;
            while (end + 1 < nextKeys.size() && !present(end + 1)) ++end;
            const qsizetype run = end - i + 1;
            beginInsertRows({}, int(at), int(offset + end));
            for (qsizetype n = i; n <= end; ++n) m_rows[offset + n] = next[nextFrom + n];
            gap -= run;
            m_gapAt = offset + end + 1;
            m_gapSize = gap;
            endInsertRows();
            i = end + 1;
        }
        Q_ASSERT(gap == 0);
        m_gapAt = 0;
        m_gapSize = 0;
        keys = nextKeys;
    }

    void setRow(int i, const T& value) {
        if (m_sameRecords || m_rows[i] == value) return;
        replaceRow(i, value);
    }
    void replaceRow(int i, const T& value) {
        if (m_keysUnique && keyOf(m_rows[i]) != keyOf(value)) m_keysUnique = false;
        m_rows[i] = value;
        const QModelIndex at = index(i);
        Q_EMIT dataChanged(at, at);
    }
    // Keys made unique by counting repeats, so a faulty list with a duplicate id still diffs.
    QStringList uniqueKeys(const QList<T>& rows, qsizetype from, qsizetype count) const {
        QStringList out;
        out.reserve(count);
        QHash<QString, int> seen;
        seen.reserve(count);
        for (qsizetype i = from; i < from + count; ++i) {
            const QString key = keyOf(rows[i]);
            const int n = seen[key]++;
            out.append(n == 0 ? key : key + u'\x1f' + QString::number(n));
        }
        return out;
    }

    QList<T> m_rows;
    // While a change is signalled: rows from `m_gapAt` on are stored `m_gapSize` further on.
    qsizetype m_gapAt = 0;
    qsizetype m_gapSize = 0;
    bool m_sameRecords = false;
    bool m_keysUnique = true;  // no two rows share a key
};
