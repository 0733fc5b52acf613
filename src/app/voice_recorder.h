#pragma once

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

class QAudioInput;
class QAudioSource;
class QIODevice;
class QMediaCaptureSession;
class QMediaRecorder;

// A voice note being recorded: AAC-LC in MPEG-4 (64 kbit/s, 44.1 kHz, mono) into the
// application's temporary folder, with the input level sampled every 100 ms for the waveform.
// A recording shorter than a second is discarded. One recorder serves one composer.
class VoiceRecorder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Milliseconds since the recording started; 0 while idle. Read on the composer's own tick.
    Q_PROPERTY(qint64 elapsed READ elapsed)
    Q_PROPERTY(bool recording READ isRecording NOTIFY recordingChanged)
    // Where recordings go; the application's temporary folder unless set.
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)

public:
    static constexpr int kMinimumMs = 1000;
    static constexpr int kSampleEveryMs = 100;
    static constexpr int kBitRate = 64'000;
    static constexpr int kSampleRate = 44'100;
    // How long the platform may take to begin or to finish writing.
    static constexpr int kSettleTimeoutMs = 10'000;

    struct Clip {
        QString path;
        qint64 durationMs = 0;
        QString waveform;
    };

    explicit VoiceRecorder(QObject* parent = nullptr);
    ~VoiceRecorder() override;

    qint64 elapsed() const;
    bool isRecording() const { return m_startedAt.isValid(); }
    QString folder() const;
    void setFolder(const QString& folder);

    // "started", or "permissionDenied" without a usable microphone (none, refused, or the
    // recording could not begin).
    QCoro::Task<QString> startRecording();
    // The clip, or nothing when the recording was shorter than a second (its file is gone).
    QCoro::Task<std::optional<Clip>> stopRecording();

    Q_INVOKABLE QCoro::QmlTask start();
    // Resolves to {path, durationMs, waveform} or null.
    Q_INVOKABLE QCoro::QmlTask stop();
    // Ends the recording and deletes its file.
    Q_INVOKABLE void cancel();
    // Deletes a finished recording of this recorder (a file it named, in its folder).
    Q_INVOKABLE void discard(const QString& path) const;

Q_SIGNALS:
    void recordingChanged();
    void folderChanged();
    // A pending start has its answer.
    void startSettled();
    // No finished recording is still being written.
    void filesFinished();

private:
    void sampleLevel();
    void stopSampling();
    // Stops the platform recorder and waits until its file is complete; gives its path.
    QCoro::Task<QString> finishFile();
    void teardown();
    void finishDone();

    QString m_folder;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QAudioInput> m_input;
    std::unique_ptr<QMediaRecorder> m_recorder;
    std::unique_ptr<QAudioSource> m_levels;
    QIODevice* m_levelDevice = nullptr;
    QTimer m_sampleTimer;
    QElapsedTimer m_startedAt;
    QList<double> m_samples;
    bool m_starting = false;
    // Recordings stopped or cancelled whose platform objects are still finishing the file.
    int m_finishing = 0;
};
