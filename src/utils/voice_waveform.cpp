#include "utils/voice_waveform.h"

#include <algorithm>
#include <cmath>

namespace voice_waveform {

QString encode(const QList<double>& dbfsSamples) {
    const qsizetype n = dbfsSamples.size();
    if (n == 0) return {};
    QList<double> levels;
    levels.reserve(n);
    for (double s : dbfsSamples)
        levels.append(std::isfinite(s) ? std::clamp((s - kFloorDbfs) / -kFloorDbfs, 0.0, 1.0)
                                       : 0.0);
    QList<double> slices;
    slices.reserve(kSlices);
    for (qsizetype i = 0; i < kSlices; ++i) {
        const qsizetype start = i * n / kSlices;
        const qsizetype end = std::max(start + 1, (i + 1) * n / kSlices);
        slices.append(*std::max_element(levels.cbegin() + start, levels.cbegin() + end));
    }
    const double top = *std::max_element(slices.cbegin(), slices.cend());
    if (top <= 0.0) return {};
    QString out;
    out.reserve(kSlices);
    for (double v : slices) out.append(QChar(u'0' + int(std::lround(v / top * 9.0))));
    return out;
}

}  // namespace voice_waveform
