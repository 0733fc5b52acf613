#pragma once

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class OsmGeocoder;
class QGeoPositionInfoSource;

// What the map screens need from outside: the tile address template, addresses of points,
// the user's own position and the web map of a shared place.
class Places : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString tileUrl READ tileUrl CONSTANT)

public:
    static inline const QString kServiceOffText =
        QStringLiteral("Hãy bật dịch vụ vị trí trên thiết bị");
    static inline const QString kDeniedText = QStringLiteral("Chưa được cấp quyền truy cập vị trí");
    static inline const QString kFailedText =
        QStringLiteral("Không lấy được vị trí, vui lòng thử lại");
    static constexpr int kPositionTimeoutMs = 10'000;

    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

    explicit Places(QObject* parent = nullptr);
    ~Places() override;

    QString tileUrl() const;
    // The address of a point: resolves to its text, or null.
    Q_INVOKABLE QCoro::QmlTask reverse(double latitude, double longitude);
    // The user's position: resolves to {ok, latitude, longitude} or {ok: false, error: text}.
    // Never waits longer than the position time-out.
    Q_INVOKABLE QCoro::QmlTask currentPosition();
    // Opens the place in the web map; false when the system refused.
    Q_INVOKABLE bool openInMaps(const QVariant& location) const;
    // Geodesic distance in metres between two points.
    Q_INVOKABLE double distance(double lat1, double lon1, double lat2, double lon2) const;

    // Where positions come from (the platform's default source unless a test sets one).
    static void setSourceFactory(SourceFactory factory);
    // The tile template and geocoder of the build unless a tool or test sets others (a
    // development server serves both); before the first map is shown.
    static void setServices(const QString& tileUrl, const QUrl& geocoderUrl);

private:
    OsmGeocoder* geocoder();

    std::unique_ptr<OsmGeocoder> m_geocoder;
};
