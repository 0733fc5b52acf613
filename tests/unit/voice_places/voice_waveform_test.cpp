#include "utils/voice_waveform.h"

#include <gtest/gtest.h>

namespace {

QList<double> repeated(double level, int n) {
    return QList<double>(n, level);
}

TEST(VoiceWaveform, EncodesSlicesRelativeToTheLoudest) {
    struct Case {
        const char* name;
        QList<double> samples;
        QString expected;
    };
    QList<double> ramp;  // ten samples, -45 .. 0 dBFS
    for (int i = 0; i < 10; ++i) ramp.append(-45.0 + 5.0 * i);
    QList<double> oneLoud = repeated(-60, 80);
    oneLoud[79] = -10;
    const Case cases[] = {
        {"no samples", {}, ""},
        {"constant level", repeated(-20, 57), QString(40, u'9')},
        {"all at the silence floor", repeated(-50, 40), ""},
        {"below the floor", repeated(-80, 12), ""},
        // Each of ten samples covers four slices; levels 0.1 .. 1.0 scale to 0.9 .. 9, rounded
        // to the nearest (4.5 up).
        {"ten samples", ramp, "1111222233334444555555556666777788889999"},
        {"loudest at the end only", oneLoud, QString(39, u'0') + u'9'},
        {"louder than full clamps", repeated(6, 3), QString(40, u'9')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voice_waveform::encode(c.samples).toStdString(), c.expected.toStdString())
            << c.name;
}

}  // namespace
