#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <optional>

#include "models/library_item.h"
#include "models/storage_item.h"

// When one member last received and last read a conversation's messages.
struct ReceiptTimes {
    std::optional<QDateTime> deliveredAt;
    std::optional<QDateTime> readAt;

    bool operator==(const ReceiptTimes&) const = default;
};

// Receipts by user id.
using ReceiptMap = QHash<QString, ReceiptTimes>;

// One page of a conversation's library, newest first.
struct LibraryPage {
    bool hasMore = false;
    QList<LibraryItem> items;
};

// One page of the personal storage area.
struct StoragePage {
    bool hasMore = false;
    QList<StorageItemDto> items;
};

// Narrows a conversation's library. Parameters are sent only when set.
struct LibraryFilter {
    std::optional<QString> senderId;
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;       // exclusive
    std::optional<QString> dateLabel;  // caption of the date chip; never sent
    std::optional<QString> fileType;
    QString query;

    void addTo(QUrlQuery& query) const;
};

// Narrows the personal storage list. Parameters are sent only when set.
struct StorageFilter {
    QString query;
    QStringList types;  // category codes ("note", "image", ...); empty lists every kind
    QStringList tags;
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;       // exclusive
    std::optional<QString> dateLabel;  // caption of the date choice; never sent
    bool trash = false;

    void addTo(QUrlQuery& query) const;
    // Something narrows the list; the trash flag does not count.
    bool hasConditions() const {
        return !query.trimmed().isEmpty() || !types.isEmpty() || !tags.isEmpty() || from || to;
    }
    bool operator==(const StorageFilter&) const = default;
};
