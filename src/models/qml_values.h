#pragma once

#include <QList>
#include <QVariant>
#include <QVariantList>
#include <optional>

// QML reads neither std::optional nor lists of gadgets: absent becomes an invalid QVariant
// (undefined in QML) and lists become variant lists.
template <typename T>
QVariant qmlValue(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

template <typename T>
QVariantList qmlList(const QList<T>& list) {
    QVariantList out;
    out.reserve(list.size());
    for (const T& item : list) out.append(QVariant::fromValue(item));
    return out;
}
