#pragma once

#include <QQuickWindow>
#include <cstdio>
#include <utility>

#include "bench_probe.h"

namespace bench_probe {

// KORVI_BENCH_FRAMES: tells on standard error how long after `since` (ns) a stage began.
inline void traceStage(const char* name, qint64 since) {
    static const bool traced = qEnvironmentVariableIsSet("KORVI_BENCH_FRAMES");
    if (traced && since)
        std::fprintf(stderr, "  %s +%.1f ms\n", name, (monotonicNs() - since) / 1e6);
}

// While `since` is set (0 otherwise), traces when each stage of a frame began, to see where an
// open waits: the scene graph's sync, the recording of its draw calls, their end, then the swap
// (the GL work runs in it).
inline void traceFrameStages(QQuickWindow* window, const qint64& since) {
    if (!qEnvironmentVariableIsSet("KORVI_BENCH_FRAMES")) return;
    using Signal = void (QQuickWindow::*)();
    const std::pair<Signal, const char*> stages[] = {
        {&QQuickWindow::beforeSynchronizing, "sync"},
        {&QQuickWindow::beforeRendering, "render"},
        {&QQuickWindow::afterRendering, "recorded"},
        {&QQuickWindow::frameSwapped, "swapped"},
    };
    for (const auto& [signal, name] : stages) {
        QObject::connect(
            window, signal, window, [&since, name = name] { traceStage(name, since); },
            Qt::DirectConnection);
    }
}

}  // namespace bench_probe
