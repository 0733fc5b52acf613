#include "app/voice_recorder.h"

#include <QAudioInput>
#include <QAudioSource>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QRegularExpression>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

#include "app/app_context.h"
#include "services/attachment_downloader.h"
#include "utils/voice_waveform.h"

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

VoiceRecorder::VoiceRecorder(QObject* parent) : QObject(parent) {
    m_sampleTimer.setInterval(kSampleEveryMs);
    connect(&m_sampleTimer, &QTimer::timeout, this, &VoiceRecorder::sampleLevel);
}

VoiceRecorder::~VoiceRecorder() {
    if (isRecording()) cancel();
}

qint64 VoiceRecorder::elapsed() const {
    return m_startedAt.isValid() ? m_startedAt.elapsed() : 0;
}

QString VoiceRecorder::folder() const {
    if (!m_folder.isEmpty()) return m_folder;
    const AppContext* context = AppContext::instance();
    // Beside the attachment cache, in the application's temporary folder.
    return context ? QFileInfo(context->core().downloader().cacheFolder()).path()
                   : QDir(QDir::tempPath()).filePath(QStringLiteral("KorviChat"));
}

void VoiceRecorder::setFolder(const QString& folder) {
    if (m_folder == folder) return;
    m_folder = folder;
    emit folderChanged();
}

QCoro::Task<QString> VoiceRecorder::startRecording() {
    static const QString denied = QStringLiteral("permissionDenied");
    if (isRecording() || m_starting) co_return denied;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) co_return denied;
    if (!QDir().mkpath(folder())) co_return denied;

    m_starting = true;
    QPointer self(this);
    // The last recording's platform objects go first: a start while they finish would replace
    // them mid-stop, and their finish would then tear down this recording.
    while (m_finishing > 0) {
        auto finished = qCoro(this, &VoiceRecorder::filesFinished);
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
    m_recorder->setOutputLocation(QUrl::fromLocalFile(QDir(folder()).filePath(name)));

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
    emit recordingChanged();
    emit startSettled();
    co_return QStringLiteral("started");
}

void VoiceRecorder::sampleLevel() {
    if (!m_levelDevice) return;
    m_samples.append(peakDbfs(m_levelDevice->readAll(), m_levels->format()));
}

void VoiceRecorder::stopSampling() {
    m_sampleTimer.stop();
    if (m_levels) m_levels->stop();
    m_levelDevice = nullptr;
    m_levels.reset();
}

QCoro::Task<QString> VoiceRecorder::finishFile() {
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

void VoiceRecorder::finishDone() {
    if (--m_finishing == 0) emit filesFinished();
}

void VoiceRecorder::teardown() {
    m_recorder.reset();
    m_input.reset();
    m_session.reset();
}

QCoro::Task<std::optional<VoiceRecorder::Clip>> VoiceRecorder::stopRecording() {
    QPointer self(this);
    if (m_starting) {
        co_await qCoro(this, &VoiceRecorder::startSettled);
        if (!self) co_return std::nullopt;
    }
    if (!isRecording()) co_return std::nullopt;
    const qint64 durationMs = m_startedAt.elapsed();
    m_startedAt.invalidate();
    stopSampling();
    const QList<double> samples = m_samples;
    emit recordingChanged();
    ++m_finishing;
    const QString path = co_await finishFile();
    if (!self) co_return std::nullopt;
    teardown();
    finishDone();
    if (durationMs < kMinimumMs || path.isEmpty() || !QFile::exists(path)) {
        if (!path.isEmpty()) QFile::remove(path);
        co_return std::nullopt;
    }
    co_return Clip{path, durationMs, voice_waveform::encode(samples)};
}

QCoro::QmlTask VoiceRecorder::start() {
    return [](VoiceRecorder* self) -> QCoro::Task<QVariant> {
        co_return co_await self->startRecording();
    }(this);
}

QCoro::QmlTask VoiceRecorder::stop() {
    return [](VoiceRecorder* self) -> QCoro::Task<QVariant> {
        const std::optional<Clip> clip = co_await self->stopRecording();
        if (!clip) co_return QVariant();
        co_return QVariantMap{{QStringLiteral("path"), clip->path},
                              {QStringLiteral("durationMs"), clip->durationMs},
                              {QStringLiteral("waveform"), clip->waveform}};
    }(this);
}

void VoiceRecorder::cancel() {
    if (!isRecording()) return;
    m_startedAt.invalidate();
    stopSampling();
    emit recordingChanged();
    // The file is complete only once the platform stopped; it is removed then.
    ++m_finishing;
    [](QPointer<VoiceRecorder> self) -> QCoro::Task<void> {
        QCoro::Task<QString> finishing = self->finishFile();
        const QString path = co_await std::move(finishing);
        if (!path.isEmpty()) QFile::remove(path);
        if (!self) co_return;
        self->teardown();
        self->finishDone();
    }(this);
}

void VoiceRecorder::discard(const QString& path) const {
    static const QRegularExpression name(QStringLiteral("^voice_\\d+\\.m4a$"));
    const QFileInfo file(path);
    if (!name.match(file.fileName()).hasMatch()) return;
    if (file.absoluteDir() != QDir(folder())) return;
    QFile::remove(file.absoluteFilePath());
}
