#include "attachment_file.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include "app_context.h"
#include "services/attachment_downloader.h"
#include "utils/log_categories.h"
#include "utils/text_preview.h"

AttachmentFile::AttachmentFile(QObject* parent) : QObject(parent) {}

AttachmentFile::~AttachmentFile() {
    *m_alive = false;
}

void AttachmentFile::setMessage(const QVariant& message) {
    m_message = message.canConvert<MessageDto>() ? message.value<MessageDto>() : MessageDto{};
    ++m_generation;  // a load for the previous message no longer reports
    m_status = Idle;
    m_received = m_total = 0;
    m_localUrl.clear();
    m_text.clear();
    m_truncated = false;
    Q_EMIT messageChanged();
    Q_EMIT changed();
}

void AttachmentFile::setStatus(Status status) {
    m_status = status;
    Q_EMIT changed();
}

void AttachmentFile::load() {
    if (m_status == Loading || m_message.attachments.isEmpty()) return;
    m_received = m_total = 0;
    setStatus(Loading);
    run(m_generation);
}

namespace {

struct LoadedFile {
    QString path;
    TextPreview preview;
};

// The downloaded file and, when asked, the start of its text; nothing when either failed. The
// failure is logged here. Every awaited task is made in a statement of its own: g++ 12 destroys
// the temporaries of an expression holding co_await twice.
QCoro::Task<std::optional<LoadedFile>> fetch(AttachmentDto attachment, bool readText,
                                             AttachmentDownloader::Progress progress) {
    std::optional<LoadedFile> loaded;
    QString failure;
    QString path;
    AppContext* context = AppContext::instance();
    if (context) {
        auto download = context->core().downloader().path(attachment, progress);
        try {
            path = co_await std::move(download);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    if (!path.isEmpty()) loaded = LoadedFile{path, {}};
    if (loaded && readText) {
        QFuture<std::optional<TextPreview>> work =
            QtConcurrent::run([path]() -> std::optional<TextPreview> {
                try {
                    return TextPreview::read(path);
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            });
        const std::optional<TextPreview> read = co_await work;
        if (read)
            loaded->preview = *read;
        else
            failure = QStringLiteral("cannot read the text");
        if (!read) loaded.reset();
    }
    if (!loaded) qCWarning(lcDocument) << "Load" << attachment.fileName << "error" << failure;
    co_return loaded;
}

}  // namespace

QCoro::Task<void> AttachmentFile::run(quint64 generation) {
    const std::shared_ptr<bool> alive = m_alive;
    AttachmentFile* self = this;
    AttachmentDownloader::Progress progress = [alive, self, generation](qint64 received,
                                                                        qint64 total) {
        if (!*alive || self->m_generation != generation) return;
        self->m_received = received;
        self->m_total = total;
        Q_EMIT self->changed();
    };
    auto fetching = fetch(m_message.attachments.first(), m_readText, std::move(progress));
    const std::optional<LoadedFile> loaded = co_await std::move(fetching);
    if (!*alive || m_generation != generation) co_return;
    if (!loaded) {
        setStatus(Failed);
        co_return;
    }
    m_localUrl = QUrl::fromLocalFile(loaded->path);
    m_text = loaded->preview.text;
    m_truncated = loaded->preview.truncated;
    setStatus(Ready);
}
