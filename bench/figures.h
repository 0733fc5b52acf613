#pragma once

#include <QString>

#include "bench_fixture.h"

namespace devserver {
class DevServer;
}

// One line of the benchmark table. `ratio` is always cost against the floor: lower is better
// (for a throughput, the floor's rate over ours).
struct Figure {
    QString name;
    double value = 0;
    QString unit;
    double floor = 0;
    double ratio = 0;
    QString aim;
    bool met = false;
    QString note;
};

// In-process figures over the client core and the development server.
Figure hubIntake(devserver::DevServer& server, const BenchFixture& fixture);
Figure cacheWrite(const BenchFixture& fixture);
Figure listSearch(devserver::DevServer& server);
// The search over every cached message against a plain LIKE scan of the same table.
Figure globalSearch();
