#include "library_item.h"

#include "models/qml_values.h"

using namespace json_utils;

LibraryItem LibraryItem::fromJson(const QJsonObject& json, ReadIssues* issues) {
    LibraryItem item;
    item.message = MessageDto::fromJson(json, issues);
    item.url = textAt(json, QLatin1String("url"), issues);
    return item;
}

QList<LibraryItem> LibraryItem::listFromJson(const QJsonObject& response, ReadIssues* issues) {
    return readList<LibraryItem>(response, QLatin1String("items"), issues);
}

QString LibraryItem::key() const {
    if (url) return message.id + QLatin1Char('|') + *url;
    if (const auto first = message.attachment()) return first->id;
    return message.id;
}

QVariant LibraryItem::urlValue() const {
    return qmlValue(url);
}
