#pragma once

#include <QList>
#include <QObject>

#include "models/message_dto.h"
#include "models/storage_item.h"
#include "viewmodels/record_list_model.h"

// One storage item as the timeline draws it: the record, its message form and whether it is the
// first item of its calendar day (a date separator goes above it).
struct StorageRow {
    StorageItemDto item;
    MessageDto message;
    bool startsDay = false;

    bool operator==(const StorageRow&) const = default;
};

// The listed storage items, newest first (row 0 sits at the bottom of the timeline).
class StorageItemsModel : public RecordListModel<StorageRow> {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        ItemRole,     // the StorageItemDto
        MessageRole,  // its message form
        CreatedAtRole,
        IsDeletedRole,
        TagsRole,
        StartsDayRole,
    };

    using RecordListModel::RecordListModel;

    // `oldestFirst` as the state holds the items.
    static QList<StorageRow> rowsOf(const QList<StorageItemDto>& oldestFirst,
                                    const StorageOwner& owner);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const StorageRow& row) const override { return row.item.id; }
};
