#include "conversation_type_filter.h"

#include "viewmodels/conversation_list_model.h"

ConversationTypeFilter::ConversationTypeFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &ConversationTypeFilter::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ConversationTypeFilter::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &ConversationTypeFilter::countChanged);
}

void ConversationTypeFilter::setType(int type) {
    if (type == m_type) return;
    m_type = type;
    invalidateFilter();
    Q_EMIT typeChanged();
    Q_EMIT countChanged();
}

bool ConversationTypeFilter::filterAcceptsRow(int sourceRow,
                                              const QModelIndex& sourceParent) const {
    if (m_type < 0) return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return sourceModel()->data(index, ConversationListModel::TypeRole).toInt() == m_type;
}
