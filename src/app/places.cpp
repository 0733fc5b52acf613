#include "app/places.h"

#include <QCoro/QCoroTimer>
#include <QDesktopServices>
#include <QGeoCoordinate>
#include <QGeoPositionInfoSource>
#include <QTimer>
#include <QVariantMap>

#include "build_config.h"
#include "models/location_dto.h"
#include "services/osm_geocoder.h"

namespace {

Places::SourceFactory& sourceFactory() {
    static Places::SourceFactory factory = [](QObject* parent) {
        return QGeoPositionInfoSource::createDefaultSource(parent);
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
        std::unique_ptr<QGeoPositionInfoSource> source(sourceFactory()(nullptr));
        if (!source) co_return failed(kServiceOffText);
        // One timer ends the wait: at the answer (restarted at zero) or, for a source that
        // never answers, a little after the source's own time-out.
        QTimer end;
        end.setSingleShot(true);
        QVariant answer;
        const auto settle = [&](QVariant value) {
            if (answer.isValid()) return;
            answer = std::move(value);
            end.start(0);
        };
        QObject::connect(
            source.get(), &QGeoPositionInfoSource::positionUpdated, &end,
            [&](const QGeoPositionInfo& info) {
                settle(QVariantMap{{QStringLiteral("ok"), true},
                                   {QStringLiteral("latitude"), info.coordinate().latitude()},
                                   {QStringLiteral("longitude"), info.coordinate().longitude()}});
            });
        QObject::connect(
            source.get(), &QGeoPositionInfoSource::errorOccurred, &end,
            [&](QGeoPositionInfoSource::Error error) {
                settle(error == QGeoPositionInfoSource::AccessError   ? failed(kDeniedText)
                       : error == QGeoPositionInfoSource::ClosedError ? failed(kServiceOffText)
                                                                      : failed(kFailedText));
            });
        end.start(kPositionTimeoutMs + 1000);
        source->requestUpdate(kPositionTimeoutMs);
        // The timer's own awaiter: a wait on its private timeout signal would be handed a null
        // argument.
        co_await end;
        if (!self) co_return QVariant();
        co_return answer.isValid() ? answer : failed(kFailedText);
    }(this);
}

bool Places::openInMaps(const QVariant& location) const {
    if (!location.canConvert<LocationDto>()) return false;
    return QDesktopServices::openUrl(QUrl(location.value<LocationDto>().mapsUrl()));
}

double Places::distance(double lat1, double lon1, double lat2, double lon2) const {
    return QGeoCoordinate(lat1, lon1).distanceTo(QGeoCoordinate(lat2, lon2));
}
