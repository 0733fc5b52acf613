#include "viewmodels/storage_items_model.h"

QList<StorageRow> StorageItemsModel::rowsOf(const QList<StorageItemDto>& oldestFirst,
                                            const StorageOwner& owner) {
    QList<StorageRow> rows;
    rows.reserve(oldestFirst.size());
    for (qsizetype i = oldestFirst.size() - 1; i >= 0; --i) {
        const StorageItemDto& item = oldestFirst[i];
        const bool startsDay = i == 0 || oldestFirst[i - 1].createdAt.toLocalTime().date() !=
                                             item.createdAt.toLocalTime().date();
        rows.append(StorageRow{item, item.toMessage(owner), startsDay});
    }
    return rows;
}

QVariant StorageItemsModel::data(const QModelIndex& index, int role) const {
    const StorageRow* row = rowAt(index.row());
    if (!row) return {};
    switch (role) {
        case IdRole:
            return row->item.id;
        case ItemRole:
            return QVariant::fromValue(row->item);
        case MessageRole:
            return QVariant::fromValue(row->message);
        case CreatedAtRole:
            return row->item.createdAt;
        case IsDeletedRole:
            return row->item.isDeleted;
        case TagsRole:
            return row->item.tags;
        case StartsDayRole:
            return row->startsDay;
        default:
            return {};
    }
}

QHash<int, QByteArray> StorageItemsModel::roleNames() const {
    return {{IdRole, "itemId"},           {ItemRole, "item"},           {MessageRole, "message"},
            {CreatedAtRole, "createdAt"}, {IsDeletedRole, "isDeleted"}, {TagsRole, "tags"},
            {StartsDayRole, "startsDay"}};
}
