/*
 * Turns a model in time order upside down and adds the day separator role. Rows are not stored
 * here: data() and the change signals translate positions with toSource(), which relies on
 * m_sourceCount. That count has to change between the begin and end calls of each insert or
 * removal, so that views see the old size before and the new size after. Since a separator depends
 * on the message before it, each structural change also refreshes the neighbours that got a new
 * predecessor.
 */
#include "viewmodels/chat_rows_model.h"

ChatRowsModel::ChatRowsModel(QObject* parent) : QAbstractListModel(parent) {}

// Compares calendar days in local time, not elapsed hours: 23:50 and 00:10 local are 20 minutes
// apart yet start a new day, while 00:10 and 23:50 of one date do not.
bool ChatRowsModel::startsDay(const QDateTime& sentAt, const QDateTime& previous) {
    if (!previous.isValid()) return true;
    return sentAt.toLocalTime().date() != previous.toLocalTime().date();
}

void ChatRowsModel::setSource(QAbstractItemModel* source) {
    if (m_source == source) return;
    beginResetModel();
    // The handlers of the former source would go on changing m_sourceCount, so they go before the
    // new source is counted.
    for (const auto& c : std::as_const(m_connections)) disconnect(c);
    m_connections.clear();
    m_source = source;
    m_sourceCount = source ? source->rowCount() : 0;
    // The role number is looked up by name, so a source may number its roles as it likes; -1
    // stands for a source without such a role.
    m_sentAtRole = source ? source->roleNames().key("sentAt", -1) : -1;
    connectSource();
    endResetModel();
    emit sourceChanged();
    emit countChanged();
}

void ChatRowsModel::connectSource() {
    if (!m_source) return;
    QAbstractItemModel* s = m_source;
    // Source rows [first, last] out of n map to rows [n - 1 - last, n - 1 - first].
    m_connections << connect(s, &QAbstractItemModel::rowsAboutToBeInserted, this,
                             [this](const QModelIndex&, int first, int last) {
                                 // With 5 source rows, appending rows 5 to 6 gives at = 0 and new
                                 // rows 0 to 1; putting rows 0 to 2 in front gives at = 5 and new
                                 // rows 5 to 7.
                                 const int at = m_sourceCount - first;
                                 beginInsertRows({}, at, at + (last - first));
                             });
    m_connections << connect(s, &QAbstractItemModel::rowsInserted, this,
                             [this](const QModelIndex&, int first, int last) {
                                 // The count grows before endInsertRows, because views may ask for
                                 // rowCount and data as soon as that call signals them.
                                 m_sourceCount += last - first + 1;
                                 endInsertRows();
                                 emit countChanged();
                                 // The message right after the inserted ones has a new
                                 // predecessor. After an append there is none, and
                                 // refreshStartsDay ignores the position.
                                 refreshStartsDay(last + 1);
                             });
    m_connections << connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                             [this](const QModelIndex&, int first, int last) {
                                 // The ends swap because the order is reversed: with 5 rows,
                                 // removing source rows 0 to 1 removes rows 3 to 4 here.
                                 beginRemoveRows({}, toSource(last), toSource(first));
                             });
    m_connections << connect(s, &QAbstractItemModel::rowsRemoved, this,
                             [this](const QModelIndex&, int first, int last) {
                                 m_sourceCount -= last - first + 1;
                                 endRemoveRows();
                                 emit countChanged();
                                 // The message that followed the removed ones now sits at source
                                 // row first.
                                 refreshStartsDay(first);
                             });
    // With 5 rows, moving source row 0 before source row 3 becomes moving row 4 before row 2 here.
    // The count stays the same, so toSource() holds before and after the move.
    m_connections << connect(
        s, &QAbstractItemModel::rowsAboutToBeMoved, this,
        [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
            // Moving before source row d puts the rows after row n - 1 - d here.
            beginMoveRows({}, toSource(last), toSource(first), {}, m_sourceCount - destination);
        });
    m_connections << connect(
        s, &QAbstractItemModel::rowsMoved, this,
        [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
            endMoveRows();
            // Rows on both sides of the old and the new place have new predecessors.
            const int moved = last - first + 1;
            // The destination is given in positions from before the move. Moving row 0 before row
            // 3 puts it at 3 - 1 = 2, and rows 0, 2 and 3 are then the ones with a new
            // predecessor.
            const int newFirst = destination > first ? destination - moved : destination;
            const int oldFollower = destination > first ? first : last + 1;
            for (int r : {oldFollower, newFirst, newFirst + moved}) refreshStartsDay(r);
        });
    m_connections << connect(
        s, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& tl, const QModelIndex& br, const QList<int>& roles) {
            QList<int> ours = roles;
            // An empty role list tells views that everything may have changed. Appending to it
            // would narrow the signal to the separator alone.
            if (!ours.isEmpty()) ours.append(kStartsDayRole);
            emit dataChanged(index(toSource(br.row())), index(toSource(tl.row())), ours);
            // An edited time moves a separator below it too.
            refreshStartsDay(br.row() + 1);
        });
    // After a reset or a new layout the old positions can't be mapped one by one, so the source is
    // counted afresh and views reload.
    auto reset = [this] {
        beginResetModel();
        m_sourceCount = m_source ? m_source->rowCount() : 0;
        endResetModel();
        emit countChanged();
    };
    m_connections << connect(s, &QAbstractItemModel::modelReset, this, reset);
    m_connections << connect(s, &QAbstractItemModel::layoutChanged, this, reset);
    // By the time destroyed is emitted the QPointer to the source is already null, so this handler
    // uses only the model's own members.
    m_connections << connect(s, &QObject::destroyed, this, [this] {
        beginResetModel();
        for (const auto& c : std::as_const(m_connections)) disconnect(c);
        m_connections.clear();
        m_sourceCount = 0;
        endResetModel();
        emit countChanged();
    });
}

int ChatRowsModel::rowCount(const QModelIndex& parent) const {
    // A list has no children, so a valid parent gets 0 rows.
    return parent.isValid() || !m_source ? 0 : m_sourceCount;
}

QDateTime ChatRowsModel::sentAtOfSource(int sourceRow) const {
    // Source row 0 asks for the time at -1. The invalid time returned here is what makes
    // startsDay() put a separator above the first loaded message.
    if (!m_source || sourceRow < 0 || sourceRow >= m_sourceCount) return {};
    return m_source->index(sourceRow, 0).data(m_sentAtRole).toDateTime();
}

void ChatRowsModel::refreshStartsDay(int sourceRow) {
    // Callers pass neighbours without checking them, so positions just past either end arrive here
    // and are dropped.
    if (sourceRow < 0 || sourceRow >= m_sourceCount) return;
    const QModelIndex at = index(toSource(sourceRow));
    emit dataChanged(at, at, {kStartsDayRole});
}

QVariant ChatRowsModel::data(const QModelIndex& index, int role) const {
    if (!m_source || !index.isValid() || index.row() >= m_sourceCount) return {};
    const int s = toSource(index.row());
    // The predecessor in time is source row s - 1, which is the next row down in this model's
    // order.
    if (role == kStartsDayRole) return startsDay(sentAtOfSource(s), sentAtOfSource(s - 1));
    return m_source->index(s, 0).data(role);
}

QHash<int, QByteArray> ChatRowsModel::roleNames() const {
    QHash<int, QByteArray> roles = m_source ? m_source->roleNames() : QHash<int, QByteArray>{};
    roles.insert(kStartsDayRole, "startsDay");
    return roles;
}
