#include "app/voice_recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QVariantMap>

#include "app/app_context.h"
#include "app/lazy_library.h"
#include "services/attachment_downloader.h"
#include "utils/voice_waveform.h"

VoiceRecorder::VoiceRecorder(QObject* parent) : QObject(parent) {}

VoiceRecorder::~VoiceRecorder() {
    // The capture cancels a recording as it goes; nobody listens any more.
    if (m_capture) m_capture->recordingChanged = nullptr;
}

VoiceCapture* VoiceRecorder::capture() {
    if (m_capture) return m_capture.get();
    const auto make = LazyLibrary::factoryOf<VoiceCapture>();
    if (!make) return nullptr;
    m_capture.reset(make());
    m_capture->recordingChanged = [this] { emit recordingChanged(); };
    return m_capture.get();
}

qint64 VoiceRecorder::elapsed() const {
    return m_capture ? m_capture->elapsed() : 0;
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
    VoiceCapture* capture = this->capture();
    if (!capture) co_return QStringLiteral("permissionDenied");
    QCoro::Task<QString> starting = capture->start(folder());
    co_return co_await std::move(starting);
}

QCoro::Task<std::optional<VoiceRecorder::Clip>> VoiceRecorder::stopRecording() {
    if (!m_capture) co_return std::nullopt;
    QPointer self(this);
    QCoro::Task<std::optional<VoiceCapture::Take>> stopping = m_capture->stop();
    const std::optional<VoiceCapture::Take> take = co_await std::move(stopping);
    if (!self || !take) co_return std::nullopt;
    if (take->durationMs < kMinimumMs || take->path.isEmpty() || !QFile::exists(take->path)) {
        if (!take->path.isEmpty()) QFile::remove(take->path);
        co_return std::nullopt;
    }
    co_return Clip{take->path, take->durationMs, voice_waveform::encode(take->levels)};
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
    if (m_capture) m_capture->cancel();
}

void VoiceRecorder::discard(const QString& path) const {
    static const QRegularExpression name(QStringLiteral("^voice_\\d+\\.m4a$"));
    const QFileInfo file(path);
    if (!name.match(file.fileName()).hasMatch()) return;
    if (file.absoluteDir() != QDir(folder())) return;
    QFile::remove(file.absoluteFilePath());
}
