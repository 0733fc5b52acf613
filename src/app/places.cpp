#include "app/places.h"

#include <QDesktopServices>
#include <QVariantMap>

#include "app/lazy_library.h"
#include "app/position_reader.h"
#include "build_config.h"
#include "models/location_dto.h"
#include "services/osm_geocoder.h"

namespace {

// Looked up once: distances are asked for by every place shown.
PositionReader* reader() {
    static PositionReader* const found = [] {
        const auto get = LazyLibrary::factoryOf<PositionReader>();
        return get ? get() : nullptr;
    }();
    return found;
}

Places::SourceFactory& sourceFactory() {
    static Places::SourceFactory factory = [](QObject* parent) -> QGeoPositionInfoSource* {
        PositionReader* positions = reader();
        return positions ? positions->defaultSource(parent) : nullptr;
    };
    return factory;
}

struct Services {
    QString tileUrl = BuildConfig::tileUrl();
    QUrl geocoderUrl = QUrl(BuildConfig::nominatimUrl());
};
Services& services() {
    static Services current;
    return current;
}

QVariantMap failed(const QString& text) {
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), text}};
}

}  // namespace

Places::Places(QObject* parent) : QObject(parent) {}
Places::~Places() = default;

void Places::setSourceFactory(SourceFactory factory) {
    sourceFactory() = std::move(factory);
}

void Places::setServices(const QString& tileUrl, const QUrl& geocoderUrl) {
    services() = Services{tileUrl, geocoderUrl};
}

QString Places::tileUrl() const {
    return services().tileUrl;
}

OsmGeocoder* Places::geocoder() {
    if (!m_geocoder && services().geocoderUrl.isValid())
        m_geocoder = std::make_unique<OsmGeocoder>(services().geocoderUrl);
    return m_geocoder.get();
}

QCoro::QmlTask Places::reverse(double latitude, double longitude) {
    return [](QPointer<OsmGeocoder> geocoder, double lat, double lon) -> QCoro::Task<QVariant> {
        if (!geocoder) co_return QVariant();
        const std::optional<QString> address = co_await geocoder->reverse(lat, lon);
        co_return address ? QVariant(*address) : QVariant();
    }(geocoder(), latitude, longitude);
}

QCoro::QmlTask Places::currentPosition() {
    return [](QPointer<Places> self) -> QCoro::Task<QVariant> {
        QGeoPositionInfoSource* source = sourceFactory()(nullptr);
        PositionReader* positions = source ? reader() : nullptr;
        if (!positions) co_return failed(kServiceOffText);
        QCoro::Task<PositionReader::Fix> reading = positions->read(source, kPositionTimeoutMs);
        const PositionReader::Fix fix = co_await std::move(reading);
        if (!self) co_return QVariant();
        using Outcome = PositionReader::Fix::Outcome;
        switch (fix.outcome) {
            case Outcome::Position:
                co_return QVariantMap{{QStringLiteral("ok"), true},
                                      {QStringLiteral("latitude"), fix.latitude},
                                      {QStringLiteral("longitude"), fix.longitude}};
            case Outcome::Denied:
                co_return failed(kDeniedText);
            case Outcome::ServiceOff:
                co_return failed(kServiceOffText);
            case Outcome::Failed:
                break;
        }
        co_return failed(kFailedText);
    }(this);
}

bool Places::openInMaps(const QVariant& location) const {
    if (!location.canConvert<LocationDto>()) return false;
    return QDesktopServices::openUrl(QUrl(location.value<LocationDto>().mapsUrl()));
}

double Places::distance(double lat1, double lon1, double lat2, double lon2) const {
    const PositionReader* positions = reader();
    return positions ? positions->distance(lat1, lon1, lat2, lon2) : 0;
}
