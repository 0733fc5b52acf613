// The position reader on Qt Positioning, built into its own library (see PositionReader).
#include <QCoro/QCoroTimer>
#include <QGeoCoordinate>
#include <QGeoPositionInfoSource>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/position_reader.h"

namespace {

class GeoPositionReader : public PositionReader {
public:
    QGeoPositionInfoSource* defaultSource(QObject* parent) override {
        return QGeoPositionInfoSource::createDefaultSource(parent);
    }

    QCoro::Task<Fix> read(QGeoPositionInfoSource* taken, int timeoutMs) override {
        std::unique_ptr<QGeoPositionInfoSource> source(taken);
        // One timer ends the wait: at the answer (restarted at zero) or, for a source that
        // never answers, a little after the source's own time-out.
        QTimer end;
        end.setSingleShot(true);
        std::optional<Fix> answer;
        const auto settle = [&](Fix fix) {
            if (answer) return;
            answer = fix;
            end.start(0);
        };
        QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, &end,
                         [&](const QGeoPositionInfo& info) {
                             settle(Fix{Fix::Outcome::Position, info.coordinate().latitude(),
                                        info.coordinate().longitude()});
                         });
        QObject::connect(
            source.get(), &QGeoPositionInfoSource::errorOccurred, &end,
            [&](QGeoPositionInfoSource::Error error) {
                settle(Fix{error == QGeoPositionInfoSource::AccessError   ? Fix::Outcome::Denied
                           : error == QGeoPositionInfoSource::ClosedError ? Fix::Outcome::ServiceOff
                                                                          : Fix::Outcome::Failed});
            });
        end.start(timeoutMs + 1000);
        source->requestUpdate(timeoutMs);
        // The timer's own awaiter: a wait on its private timeout signal would be handed a null
        // argument.
        co_await end;
        co_return answer.value_or(Fix{});
    }

    double distance(double lat1, double lon1, double lat2, double lon2) const override {
        return QGeoCoordinate(lat1, lon1).distanceTo(QGeoCoordinate(lat2, lon2));
    }
};

}  // namespace

extern "C" Q_DECL_EXPORT PositionReader* korvi_position_reader() {
    static GeoPositionReader reader;
    return &reader;
}
