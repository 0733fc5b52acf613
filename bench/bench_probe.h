#pragma once

#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <cstdio>
#include <ctime>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

// What the benchmark programs tell their driver: one line per event on standard output.
namespace bench_probe {

inline qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Resident memory of this process in KiB (VmRSS), 0 when it cannot be read.
inline qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Shared libraries mapped into this process (plugins included), 0 when it cannot be read.
inline qint64 sharedLibraries() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return 0;
    QSet<QByteArray> names;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && line.indexOf(".so", path) >= 0) names.insert(line.mid(path));
    }
    return names.size();
}

// With KORVI_BENCH_SMAPS=<folder>, keeps a copy of the memory map at each memory figure, to see
// by hand which mappings hold the resident memory.
inline void keepMemoryMap(const char* event) {
    const QByteArray folder = qgetenv("KORVI_BENCH_SMAPS");
    if (folder.isEmpty()) return;
    QFile in(QStringLiteral("/proc/self/smaps"));
    QFile out(QString::fromLocal8Bit(folder + '/' + event + ".smaps"));
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) out.write(in.readAll());
}

inline void say(const char* event, qint64 value) {
    if (qstrncmp(event, "rss", 3) == 0) keepMemoryMap(event);
    std::printf("KORVI_BENCH %s %lld\n", event, static_cast<long long>(value));
    std::fflush(stdout);
    // Profiling: KORVI_BENCH_EXIT_AT=<event> ends the process at once after that event, without
    // destructors, so that a heap profiler's "leaked" list is what was alive at that point.
    const QByteArray exitAt = qgetenv("KORVI_BENCH_EXIT_AT");
    if (!exitAt.isEmpty() && qstrcmp(exitAt.constData(), event) == 0) _exit(0);
}

// Under callgrind, ends one part of the profile: what ran since the last mark goes to its own
// dump named `part`. Nothing otherwise.
inline void mark(const char* part) {
#ifdef CALLGRIND_DUMP_STATS_AT
    CALLGRIND_DUMP_STATS_AT(part);
#else
    (void)part;
#endif
}

}  // namespace bench_probe
