#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The microphone side of a voice note: AAC-LC in MPEG-4 (64 kbit/s, 44.1 kHz, mono), with the
// input level sampled every 100 ms. It lives in its own library (the multimedia libraries and
// their audio codecs), read on the first recording: see LazyLibrary.
class VoiceCapture {
public:
    static constexpr int kSampleEveryMs = 100;
    static constexpr int kBitRate = 64'000;
    static constexpr int kSampleRate = 44'100;
    // How long the platform may take to begin or to finish writing.
    static constexpr int kSettleTimeoutMs = 10'000;
    static constexpr const char* kLibrary = "libkorvichat_voice.so";
    static constexpr const char* kFactory = "korvi_make_voice_capture";
    using Factory = VoiceCapture* (*)();

    struct Take {
        QString path;
        qint64 durationMs = 0;
        // The peak of each sample in dBFS.
        QList<double> levels;
    };

    virtual ~VoiceCapture() = default;

    // Milliseconds since the recording started; 0 while idle.
    virtual qint64 elapsed() const = 0;
    virtual bool isRecording() const = 0;
    // "started", or "permissionDenied" without a usable microphone (none, refused, or the
    // recording could not begin). The folder is taken by value: the wait outlives the caller's.
    virtual QCoro::Task<QString> start(QString folder) = 0;
    // The finished file, or nothing when there was no recording or no file.
    virtual QCoro::Task<std::optional<Take>> stop() = 0;
    // Ends the recording and deletes its file.
    virtual void cancel() = 0;

    // Told whenever isRecording() changes.
    std::function<void()> recordingChanged;
};
