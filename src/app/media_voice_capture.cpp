// The voice capture on Qt Multimedia, built into its own library (see VoiceCapture).
#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioSource>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/voice_capture.h"

namespace {

constexpr double kSilenceDbfs = -160.0;

// The loudest sample of a block of audio in dBFS.
double peakDbfs(const QByteArray& pcm, const QAudioFormat& format) {
    const int step = format.bytesPerSample();
    if (step <= 0) return kSilenceDbfs;
    float peak = 0.0F;
    for (qsizetype at = 0; at + step <= pcm.size(); at += step)
        peak = std::max(peak, std::abs(format.normalizedSampleValue(pcm.constData() + at)));
    if (peak <= 0.0F) return kSilenceDbfs;
    return std::max(kSilenceDbfs, 20.0 * std::log10(double(peak)));
}

}  // namespace

class MediaVoiceCapture : public QObject, public VoiceCapture {
    Q_OBJECT

public:
    MediaVoiceCapture() {
        m_sampleTimer.setInterval(kSampleEveryMs);
        connect(&m_sampleTimer, &QTimer::timeout, this, &MediaVoiceCapture::sampleLevel);
    }
    ~MediaVoiceCapture() override {
        if (isRecording()) cancel();
    }

    qint64 elapsed() const override { return m_startedAt.isValid() ? m_startedAt.elapsed() : 0; }
    bool isRecording() const override { return m_startedAt.isValid(); }
    QCoro::Task<QString> start(QString folder) override;
    QCoro::Task<std::optional<Take>> stop() override;
    void cancel() override;

Q_SIGNALS:
    // A pending start has its answer.
    void startSettled();
    // No finished recording is still being written.
    void filesFinished();

private:
    void changed() {
        if (recordingChanged) recordingChanged();
    }
    void sampleLevel();
    void stopSampling();
    // Stops the platform recorder and waits until its file is complete; gives its path.
    QCoro::Task<QString> finishFile();
    void teardown();
    void finishDone();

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

QCoro::Task<QString> MediaVoiceCapture::start(QString folder) {
    static const QString denied = QStringLiteral("permissionDenied");
    if (isRecording() || m_starting) co_return denied;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) co_return denied;
    if (!QDir().mkpath(folder)) co_return denied;

    m_starting = true;
    QPointer self(this);
    // The last recording's platform objects go first: a start while they finish would replace
    // them mid-stop, and their finish would then tear down this recording.
    while (m_finishing > 0) {
        auto finished = qCoro(this, &MediaVoiceCapture::filesFinished);
        co_await std::move(finished);
        if (!self) co_return denied;
    }
    m_session = std::make_unique<QMediaCaptureSession>();
    m_input = std::make_unique<QAudioInput>(device);
    m_recorder = std::make_unique<QMediaRecorder>();
    m_session->setAudioInput(m_input.get());
    m_session->setRecorder(m_recorder.get());
    QMediaFormat format(QMediaFormat::Mpeg4Audio);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    m_recorder->setMediaFormat(format);
    m_recorder->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    m_recorder->setAudioBitRate(kBitRate);
    m_recorder->setAudioSampleRate(kSampleRate);
    m_recorder->setAudioChannelCount(1);
    const QString name = QStringLiteral("voice_%1.m4a").arg(QDateTime::currentMSecsSinceEpoch());
    m_recorder->setOutputLocation(QUrl::fromLocalFile(QDir(folder).filePath(name)));

    QTimer settle;
    settle.setSingleShot(true);
    bool ok = false;
    connect(m_recorder.get(), &QMediaRecorder::recorderStateChanged, &settle,
            [&](QMediaRecorder::RecorderState state) {
                if (state != QMediaRecorder::RecordingState) return;
                ok = true;
                settle.start(0);
            });
    connect(m_recorder.get(), &QMediaRecorder::errorOccurred, &settle, [&] { settle.start(0); });
    settle.start(kSettleTimeoutMs);
    m_recorder->record();
    if (m_recorder->recorderState() == QMediaRecorder::RecordingState)
        ok = true;
    else
        co_await settle;
    if (!self) co_return denied;
    m_starting = false;
    if (!ok || m_recorder->error() != QMediaRecorder::NoError) {
        teardown();
        emit startSettled();
        co_return denied;
    }

    // Levels come from a second reader of the same microphone, in the device's own format.
    m_levels = std::make_unique<QAudioSource>(device, device.preferredFormat());
    m_levelDevice = m_levels->start();
    m_samples.clear();
    m_startedAt.start();
    m_sampleTimer.start();
    changed();
    emit startSettled();
    co_return QStringLiteral("started");
}

void MediaVoiceCapture::sampleLevel() {
    if (!m_levelDevice) return;
    m_samples.append(peakDbfs(m_levelDevice->readAll(), m_levels->format()));
}

void MediaVoiceCapture::stopSampling() {
    m_sampleTimer.stop();
    if (m_levels) m_levels->stop();
    m_levelDevice = nullptr;
    m_levels.reset();
}

QCoro::Task<QString> MediaVoiceCapture::finishFile() {
    if (!m_recorder) co_return QString();
    QPointer<QMediaRecorder> recorder = m_recorder.get();
    if (recorder->recorderState() != QMediaRecorder::StoppedState) {
        QTimer settle;
        settle.setSingleShot(true);
        connect(recorder, &QMediaRecorder::recorderStateChanged, &settle,
                [&](QMediaRecorder::RecorderState state) {
                    if (state == QMediaRecorder::StoppedState) settle.start(0);
                });
        connect(recorder, &QMediaRecorder::errorOccurred, &settle, [&] { settle.start(0); });
        settle.start(kSettleTimeoutMs);
        recorder->stop();
        if (recorder->recorderState() != QMediaRecorder::StoppedState) co_await settle;
    }
    co_return recorder ? recorder->actualLocation().toLocalFile() : QString();
}

void MediaVoiceCapture::finishDone() {
    if (--m_finishing == 0) emit filesFinished();
}

void MediaVoiceCapture::teardown() {
    m_recorder.reset();
    m_input.reset();
    m_session.reset();
}

QCoro::Task<std::optional<VoiceCapture::Take>> MediaVoiceCapture::stop() {
    QPointer self(this);
    if (m_starting) {
        co_await qCoro(this, &MediaVoiceCapture::startSettled);
        if (!self) co_return std::nullopt;
    }
    if (!isRecording()) co_return std::nullopt;
    const qint64 durationMs = m_startedAt.elapsed();
    m_startedAt.invalidate();
    stopSampling();
    const QList<double> samples = m_samples;
    changed();
    ++m_finishing;
    const QString path = co_await finishFile();
    if (!self) co_return std::nullopt;
    teardown();
    finishDone();
    co_return Take{path, durationMs, samples};
}

void MediaVoiceCapture::cancel() {
    if (!isRecording()) return;
    m_startedAt.invalidate();
    stopSampling();
    changed();
    // The file is complete only once the platform stopped; it is removed then.
    ++m_finishing;
    [](QPointer<MediaVoiceCapture> self) -> QCoro::Task<void> {
        QCoro::Task<QString> finishing = self->finishFile();
        const QString path = co_await std::move(finishing);
        if (!path.isEmpty()) QFile::remove(path);
        if (!self) co_return;
        self->teardown();
        self->finishDone();
    }(this);
}

extern "C" Q_DECL_EXPORT VoiceCapture* korvi_make_voice_capture() {
    return new MediaVoiceCapture;
}

#include "media_voice_capture.moc"
