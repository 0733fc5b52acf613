#include "location_dto.h"

#include <QLocale>

#include "models/qml_values.h"

using namespace json_utils;

namespace {

QString shortest(double value) {
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

}  // namespace

LocationDto LocationDto::fromJson(const QJsonObject& json, ReadIssues*) {
    LocationDto l;
    l.latitude = toDouble(json.value(QLatin1String("latitude")));
    l.longitude = toDouble(json.value(QLatin1String("longitude")));
    const QString address = toStr(json.value(QLatin1String("address"))).trimmed();
    if (!address.isEmpty()) l.address = address;
    return l;
}

QJsonObject LocationDto::toJson() const {
    return QJsonObject{
        {QStringLiteral("latitude"), latitude},
        {QStringLiteral("longitude"), longitude},
        {QStringLiteral("address"), fromOpt(address)},
    };
}

QString LocationDto::coordinates() const {
    return QString::number(latitude, 'f', 5) + QStringLiteral(", ") +
           QString::number(longitude, 'f', 5);
}

QString LocationDto::mapsUrl(const QString& mapsHost) const {
    QString host = mapsHost;
    if (!host.endsWith(QLatin1Char('/'))) host += QLatin1Char('/');
    return host + QStringLiteral("maps/search/?api=1&query=") + shortest(latitude) +
           QLatin1Char(',') + shortest(longitude);
}

QVariant LocationDto::addressValue() const {
    return qmlValue(address);
}
