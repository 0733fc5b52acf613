#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

#include "utils/json_utils.h"

// A shared location, carried in a location message's payload.
struct LocationDto {
    Q_GADGET
    Q_PROPERTY(double latitude MEMBER latitude CONSTANT)
    Q_PROPERTY(double longitude MEMBER longitude CONSTANT)
    Q_PROPERTY(QVariant address READ addressValue CONSTANT)
    Q_PROPERTY(QString coordinates READ coordinates CONSTANT)
    Q_PROPERTY(QString mapsUrl READ mapsUrl CONSTANT)

public:
    static constexpr const char* kDefaultMapsHost = "https://www.google.com/";

    double latitude = 0.0;
    double longitude = 0.0;
    std::optional<QString> address;  // trimmed; never empty

    static LocationDto fromJson(const QJsonObject& json, json_utils::ReadIssues* issues = nullptr);
    QJsonObject toJson() const;

    // "21.02851, 105.80482": always five decimals.
    QString coordinates() const;
    // Web map search link for the point, each number in its shortest exact form.
    QString mapsUrl(const QString& mapsHost = QLatin1String(kDefaultMapsHost)) const;

    bool operator==(const LocationDto&) const = default;

private:
    QVariant addressValue() const;
};
