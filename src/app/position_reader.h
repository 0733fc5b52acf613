#pragma once

#include <QCoro/QCoroTask>

class QGeoPositionInfoSource;
class QObject;

// The user's position and distances on Qt Positioning, which lives in its own library, read on
// the first map that asks: see LazyLibrary.
class PositionReader {
public:
    static constexpr const char* kLibrary = "libkorvichat_places.so";
    static constexpr const char* kFactory = "korvi_position_reader";
    // The process's one reader.
    using Factory = PositionReader* (*)();

    struct Fix {
        enum class Outcome { Position, Denied, ServiceOff, Failed };
        Outcome outcome = Outcome::Failed;
        double latitude = 0;
        double longitude = 0;
    };

    virtual ~PositionReader() = default;
    // The platform's default source, or null.
    virtual QGeoPositionInfoSource* defaultSource(QObject* parent) = 0;
    // One position from `source` (taken over), waiting at most `timeoutMs` for its answer and a
    // little longer for a source that never answers.
    virtual QCoro::Task<Fix> read(QGeoPositionInfoSource* source, int timeoutMs) = 0;
    // Geodesic distance in metres.
    virtual double distance(double lat1, double lon1, double lat2, double lon2) const = 0;
};
