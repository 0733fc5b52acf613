#pragma once

#include <QDateTime>

namespace devserver {

// The server's notion of now: the system clock plus an offset that tests may shift.
class ServerClock {
public:
    QDateTime now() const { return QDateTime::currentDateTimeUtc().addMSecs(offsetMs_); }
    void shift(qint64 ms) { offsetMs_ += ms; }
    void reset() { offsetMs_ = 0; }
    qint64 offsetMs() const { return offsetMs_; }

private:
    qint64 offsetMs_ = 0;
};

}  // namespace devserver
