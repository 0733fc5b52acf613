#include "attachment_actions.h"

#include <QDesktopServices>
#include <QFile>
#include <QPointer>

#include "app_context.h"
#include "platform/clipboard_files.h"
#include "services/attachment_downloader.h"
#include "utils/log_categories.h"
#include "utils/safe_file_name.h"
#include "viewmodels/attachment_viewing.h"
#include "viewmodels/chat_view_shared.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/storage_vm.h"

namespace {

std::optional<MessageDto> messageOf(const QVariant& value) {
    if (!value.canConvert<MessageDto>()) return std::nullopt;
    return value.value<MessageDto>();
}

QVariantList messageValues(const QList<MessageDto>& messages) {
    QVariantList values;
    values.reserve(messages.size());
    for (const MessageDto& m : messages) values.append(QVariant::fromValue(m));
    return values;
}

}  // namespace

AttachmentActions::AttachmentActions(QObject* parent) : QObject(parent) {}

AttachmentDownloader* AttachmentActions::downloader() const {
    AppContext* context = AppContext::instance();
    return context ? &context->core().downloader() : nullptr;
}

void AttachmentActions::setActivePlayer(QObject* player) {
    if (m_activePlayer == player) return;
    m_activePlayer = player;
    Q_EMIT activePlayerChanged();
}

int AttachmentActions::viewerKind(const QVariant& message) const {
    const auto m = messageOf(message);
    return m ? int(viewerKindOf(*m)) : int(Other);
}

QVariantMap AttachmentActions::viewerRoute(const QVariant& message, QObject* chat) const {
    const auto* chatVm = qobject_cast<ChatVM*>(chat);
    return routeFor(message, chatVm ? chatVm->state().messages : QList<MessageDto>{});
}

QVariantMap AttachmentActions::viewerRouteAmong(const QVariant& message,
                                                const QVariantList& messages) const {
    QList<MessageDto> set;
    for (const QVariant& v : messages)
        if (const auto m = messageOf(v)) set.append(*m);
    return routeFor(message, set);
}

QVariantMap AttachmentActions::routeFor(const QVariant& message,
                                        const QList<MessageDto>& gallerySet) const {
    const auto m = messageOf(message);
    if (!m || m->attachments.isEmpty()) return {};
    const ViewerKind kind = viewerKindOf(*m);
    if (kind == ViewerKind::Image || kind == ViewerKind::Video) {
        const MediaGallery gallery = mediaGalleryFor(*m, gallerySet);
        return {{"name", QStringLiteral("/media")},
                {"args", QVariantMap{{"items", messageValues(gallery.items)},
                                     {"startIndex", gallery.startIndex},
                                     {"startPositionMs", 0},
                                     {"muted", false}}}};
    }
    return {{"name", QStringLiteral("/document")},
            {"args", QVariantMap{{"message", message}, {"kind", int(kind)}}}};
}

QVariantMap AttachmentActions::singleMediaRoute(const QVariant& message, qint64 positionMs,
                                                bool muted) const {
    return {{"name", QStringLiteral("/media")},
            {"args", QVariantMap{{"items", QVariantList{message}},
                                 {"startIndex", 0},
                                 {"startPositionMs", positionMs},
                                 {"muted", muted}}}};
}

QUrl AttachmentActions::urlOf(const QVariant& message) const {
    if (!downloader()) return {};
    if (message.canConvert<AttachmentDto>())
        return downloader()->urlOf(message.value<AttachmentDto>());
    const auto m = messageOf(message);
    if (!m || m->attachments.isEmpty()) return {};
    return downloader()->urlOf(m->attachments.first());
}

bool AttachmentActions::openUrlExternally(const QVariant& message) const {
    const QUrl url = urlOf(message);
    return url.isValid() && QDesktopServices::openUrl(url);
}

QString AttachmentActions::suggestedName(const QVariant& message) const {
    const auto m = messageOf(message);
    return m && !m->attachments.isEmpty() ? safeFileName(m->attachments.first().fileName)
                                          : QStringLiteral("file");
}

QCoro::QmlTask AttachmentActions::saveTo(const QVariant& message, const QUrl& target) {
    const auto m = messageOf(message);
    return save(m.value_or(MessageDto{}), target.toLocalFile());
}

QCoro::Task<std::optional<QString>> AttachmentActions::localFile(MessageDto message,
                                                                 const char* action) {
    std::optional<QString> local;
    QString failure = QStringLiteral("nothing to download");
    // Awaited tasks are made in statements of their own: g++ 12 destroys the temporaries of an
    // expression holding co_await twice.
    try {
        if (!message.attachments.isEmpty() && downloader()) {
            auto download = downloader()->path(message.attachments.first());
            local = co_await std::move(download);
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!local)
        qCWarning(lcAttachment) << action << message.attachments.value(0).fileName << "error"
                                << failure;
    co_return local;
}

QCoro::Task<bool> AttachmentActions::save(MessageDto message, QString target) {
    if (target.isEmpty()) co_return false;
    auto task = localFile(message, "Save");
    const std::optional<QString> local = co_await std::move(task);
    if (!local) co_return false;
    if (QFile::exists(target)) QFile::remove(target);
    const bool copied = QFile::copy(*local, target);
    if (!copied)
        qCWarning(lcAttachment) << "Save" << message.attachments.value(0).fileName << "error";
    co_return copied;
}

QCoro::QmlTask AttachmentActions::openDownloaded(const QVariant& message) {
    const auto m = messageOf(message);
    return openLocal(m.value_or(MessageDto{}));
}

QCoro::Task<bool> AttachmentActions::openLocal(MessageDto message) {
    auto task = localFile(message, "Open");
    const std::optional<QString> local = co_await std::move(task);
    co_return local&& QDesktopServices::openUrl(QUrl::fromLocalFile(*local));
}

QCoro::QmlTask AttachmentActions::sharedFiles(const QVariantList& messages) {
    QList<MessageDto> list;
    for (const QVariant& v : messages)
        if (const auto m = messageOf(v)) list.append(*m);
    return share(list);
}

QCoro::Task<QVariant> AttachmentActions::share(QList<MessageDto> messages) {
    QPointer<AttachmentActions> self(this);
    QVariantList files;
    bool failed = messages.isEmpty() || !downloader();
    for (const MessageDto& m : messages) {
        if (failed) break;
        if (m.attachments.isEmpty()) {
            failed = true;
            break;
        }
        std::optional<QString> local;
        try {
            auto download = downloader()->path(m.attachments.first());
            local = co_await std::move(download);
        } catch (const std::exception&) {
        }
        if (!self) co_return QVariant(false);
        if (!local) {
            failed = true;
            break;
        }
        const AttachmentDto& a = m.attachments.first();
        files.append(QVariantMap{
            {"path", *local}, {"name", safeFileName(a.fileName)}, {"mimeType", a.contentType}});
    }
    if (failed) {
        qCWarning(lcAttachment) << "Share" << messages.size() << "files error";
        co_return QVariant(false);
    }
    co_return QVariant(files);
}

QVariantMap AttachmentActions::pasteFiles(QObject* target) const {
    auto* view = qobject_cast<ChatViewShared*>(target);
    auto* storage = qobject_cast<StorageVM*>(target);
    const QList<UploadSource> files =
        view || storage ? readClipboardFiles() : QList<UploadSource>{};
    int taken = 0;
    if (storage) {
        taken = storage->addPendingFiles(files);
    } else if (view) {
        // The chat view says itself when its tray is full.
        view->addPendingFiles(files);
        taken = int(files.size());
    }
    return {{"offered", int(files.size())}, {"taken", taken}};
}
