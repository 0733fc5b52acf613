#pragma once

#include <QList>
#include <QString>

// A voice note's compact waveform: 40 digits 0-9, one per equal slice of the recording, from
// levels in dBFS sampled while recording; "" without levels or when every slice was silent.
namespace voice_waveform {
inline constexpr int kSlices = 40;
// Levels at or below this count as silence; 0 dBFS is full.
inline constexpr double kFloorDbfs = -50.0;

QString encode(const QList<double>& dbfsSamples);
}  // namespace voice_waveform
