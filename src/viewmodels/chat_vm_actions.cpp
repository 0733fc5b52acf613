// The composer and the message actions of an open chat.
#include <QJsonObject>

#include "models/message_requests.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/outbox_vm.h"

namespace {
QCoro::Task<bool> refused() {
    co_return false;
}

std::optional<MessageDto> messageOf(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<MessageDto>()) return std::nullopt;
    return value.value<MessageDto>();
}

std::optional<QString> captionOf(const QString& caption) {
    if (caption.isEmpty()) return std::nullopt;
    return caption;
}
}  // namespace

// ---- Composer -----------------------------------------------------------------------------

void ChatVM::setMessageText(const QString& text) {
    if (text == m_state.messageText) return;
    publish({.messageText = text});
}

void ChatVM::onTyping() {
    if (m_state.messageText.isEmpty()) return;
    m_typingTimer.start();
    if (m_typingAnnounced) return;
    m_typingAnnounced = true;
    if (m_hub) m_hub->startTyping(m_id);
}

void ChatVM::endTyping() {
    m_typingTimer.stop();
    if (!m_typingAnnounced) return;
    m_typingAnnounced = false;
    if (m_hub) m_hub->stopTyping(m_id);
}

bool ChatVM::sendMessage() {
    const QString text = m_state.messageText.trimmed();
    if (text.isEmpty() || !canSend() || !m_outbox || !m_session) return false;
    OutboxItem item;
    item.clientId = newClientId();
    item.conversationId = m_id;
    item.content = text;
    if (const auto& reply = m_state.replyingTo) {
        item.replyToMessageId = reply->id;
        item.replyToSenderName = reply->senderName;
        item.replyToContent = reply->preview();
    }
    item.createdAt = QDateTime::currentDateTime();
    const qsizetype unchanged = m_state.messages.size();
    QList<MessageDto> next = std::exchange(m_state.messages, {});
    next.append(item.toMessage(*m_session));
    publish({.messages = std::move(next), .messageText = QString(), .clearReply = true}, unchanged);
    endTyping();
    m_outbox->enqueue(item);
    return true;
}

void ChatVM::setReply(const MessageDto& message) {
    ChatState::Changes changes;
    changes.replyingTo = message;
    if (m_state.editing) {
        changes.clearEditing = true;
        changes.messageText = m_preEditText;
    }
    publish(std::move(changes));
}

void ChatVM::clearReply() {
    publish({.clearReply = true});
}

void ChatVM::startEdit(const MessageDto& message) {
    if (!m_state.editing) m_preEditText = m_state.messageText;
    publish({.messageText = message.content, .editing = message, .clearReply = true});
}

void ChatVM::cancelEdit() {
    if (!m_state.editing) return;
    publish({.messageText = m_preEditText, .clearEditing = true});
}

int ChatVM::addPendingFiles(const QList<UploadSource>& sources) {
    const qsizetype room = ChatState::kMaxPendingFiles - m_state.pendingFiles.size();
    const int taken = int(std::clamp<qsizetype>(sources.size(), 0, std::max<qsizetype>(room, 0)));
    if (taken == 0) return 0;
    QList<UploadSource> next = m_state.pendingFiles;
    next.append(sources.mid(0, taken));
    publish({.pendingFiles = std::move(next)});
    return taken;
}

int ChatVM::addPendingFilePaths(const QStringList& paths) {
    QList<UploadSource> sources;
    for (const QString& path : paths) sources.append(UploadSource::fromFile(path));
    return addPendingFiles(sources);
}

void ChatVM::removePendingFile(const UploadSource& source) {
    const QList<UploadSource>& files = m_state.pendingFiles;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (files[i].name == source.name && files[i].fileSize == source.fileSize) {
            removePendingFileAt(int(i));
            return;
        }
    }
}

void ChatVM::removePendingFileAt(int index) {
    if (index < 0 || index >= m_state.pendingFiles.size()) return;
    QList<UploadSource> next = m_state.pendingFiles;
    next.removeAt(index);
    publish({.pendingFiles = std::move(next)});
}

void ChatVM::clearPendingFiles() {
    if (m_state.pendingFiles.isEmpty()) return;
    publish({.pendingFiles = QList<UploadSource>()});
}

// ---- Files --------------------------------------------------------------------------------

void ChatVM::reportProgress(qint64 sent, qint64 total) {
    if (total <= 0 || !m_state.uploadProgress) return;
    const double value = double(std::clamp<qint64>(sent * 100 / total, 0, 100)) / 100.0;
    // Never backwards: a request repeated after a token refresh starts counting again.
    if (value <= *m_state.uploadProgress) return;
    publish({.uploadProgress = value});
}

QCoro::Task<bool> ChatVM::sendFile(UploadSource source, std::optional<QString> caption,
                                   std::optional<VoiceNote> voice) {
    if (!canSend()) co_return false;
    QPointer self(this);
    const QString id = m_id;
    publish({.uploadProgress = 0.0});
    const Uploader upload = m_upload;
    ApiService::UploadProgress progress = [self](qint64 sent, qint64 total) {
        if (self) self->reportProgress(sent, total);
    };
    AttachmentDto attachment;
    try {
        attachment = co_await upload(id, std::move(source), std::move(progress));
    } catch (...) {
        if (self) publish({.clearUploadProgress = true});
        throw;
    }
    if (!self) co_return false;
    publish({.clearUploadProgress = true});
    if (voice) attachment = attachment.withVoice(voice->duration, voice->waveform);
    QPointer<SignalRService> hub = m_hub;
    if (!hub) co_return false;
    const bool ok = co_await hub->notifyFileUploaded(id, attachment, caption);
    co_return ok;
}

QCoro::Task<bool> ChatVM::sendAlbum(QList<UploadSource> sources, std::optional<QString> caption) {
    if (!canSend() || sources.isEmpty()) co_return false;
    QPointer self(this);
    const QString id = m_id;
    qint64 total = 0;
    for (const UploadSource& s : std::as_const(sources)) total += s.fileSize;
    publish({.uploadProgress = 0.0});
    const Uploader upload = m_upload;
    QList<AttachmentDto> attachments;
    qint64 done = 0;
    for (const UploadSource& source : std::as_const(sources)) {
        const qint64 size = source.fileSize;
        // The request's own count includes the form around the file: scaled to the file's size.
        ApiService::UploadProgress progress = [self, done, size, total](qint64 sent,
                                                                        qint64 requestTotal) {
            if (!self || requestTotal <= 0) return;
            const auto current = qint64(double(sent) / double(requestTotal) * double(size));
            self->reportProgress(done + std::clamp<qint64>(current, 0, size), total);
        };
        AttachmentDto attachment;
        try {
            attachment = co_await upload(id, source, std::move(progress));
        } catch (...) {
            if (self) publish({.clearUploadProgress = true});
            throw;
        }
        if (!self) co_return false;
        attachments.append(attachment);
        done += size;
        reportProgress(done, total);
    }
    publish({.clearUploadProgress = true});
    QPointer<SignalRService> hub = m_hub;
    if (!hub) co_return false;
    const bool ok = co_await hub->notifyFilesUploaded(id, attachments, caption);
    co_return ok;
}

QCoro::QmlTask ChatVM::sendFilePath(const QString& path, const QString& caption) {
    return sendFile(UploadSource::fromFile(path), captionOf(caption));
}

QCoro::QmlTask ChatVM::sendAlbumPaths(const QStringList& paths, const QString& caption) {
    QList<UploadSource> sources;
    for (const QString& path : paths) sources.append(UploadSource::fromFile(path));
    return sendAlbum(std::move(sources), captionOf(caption));
}

// ---- Message actions ----------------------------------------------------------------------

QCoro::Task<bool> ChatVM::editMessage(MessageDto message, QString text) {
    if (isLocked()) co_return false;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == message.content || !m_hub) co_return false;
    EditMessageRequest request;
    request.messageId = message.id;
    request.conversationId = m_id;
    request.newContent = trimmed;
    const bool ok = co_await m_hub->editMessage(request);
    co_return ok;
}

QCoro::Task<bool> ChatVM::deleteMessage(MessageDto message) {
    if (isLocked() || !m_hub) co_return false;
    const bool ok = co_await m_hub->deleteMessage(message.id, m_id);
    co_return ok;
}

QCoro::Task<bool> ChatVM::togglePin(MessageDto message) {
    if (isLocked() || message.isDeleted || !m_hub) co_return false;
    const bool pinned = m_state.isPinned(message);
    const bool ok = pinned ? co_await m_hub->unpinMessage(message.id, m_id)
                           : co_await m_hub->pinMessage(message.id, m_id);
    co_return ok;
}

QCoro::Task<void> ChatVM::toggleReaction(MessageDto message, QString emoji) {
    if (!m_hub) co_return;
    ToggleReactionRequest request;
    request.messageId = message.id;
    request.conversationId = m_id;
    request.emoji = emoji;
    co_await m_hub->toggleReaction(request);
}

QCoro::Task<bool> ChatVM::votePoll(MessageDto message, QStringList optionIds) {
    if (isLocked() || !m_hub) co_return false;
    const bool ok = co_await m_hub->votePoll(message.id, optionIds);
    co_return ok;
}

QCoro::Task<bool> ChatVM::closePoll(MessageDto message) {
    if (isLocked() || !m_hub) co_return false;
    const bool ok = co_await m_hub->closePoll(message.id);
    co_return ok;
}

QCoro::Task<bool> ChatVM::createPoll(QString question, QStringList options, bool allowMultiple) {
    if (!canSend() || !m_hub) co_return false;
    CreatePollRequest request;
    request.conversationId = m_id;
    request.question = question;
    request.options = options;
    request.allowMultiple = allowMultiple;
    const bool ok = co_await m_hub->createPoll(request);
    co_return ok;
}

QCoro::Task<bool> ChatVM::sendLocation(LocationDto location) {
    if (!canSend() || !m_hub) co_return false;
    // The request is built before the wait (g++ 12 mishandles temporaries beside co_await).
    QCoro::Task<bool> sending = m_hub->sendMessage(SendMessageRequest::location(m_id, location));
    const bool ok = co_await std::move(sending);
    co_return ok;
}

QCoro::Task<bool> ChatVM::sendContact(QString userId, QString displayName) {
    if (!canSend() || !m_hub) co_return false;
    QCoro::Task<bool> sending =
        m_hub->sendMessage(SendMessageRequest::contact(m_id, displayName, userId));
    const bool ok = co_await std::move(sending);
    co_return ok;
}

QCoro::QmlTask ChatVM::editMessage(const QVariant& message, const QString& text) {
    const auto m = messageOf(message);
    return m ? editMessage(*m, text) : refused();
}

QCoro::QmlTask ChatVM::deleteMessage(const QVariant& message) {
    const auto m = messageOf(message);
    return m ? deleteMessage(*m) : refused();
}

QCoro::QmlTask ChatVM::deleteMessages(const QStringList& messageIds) {
    if (isLocked() || !m_hub || messageIds.isEmpty()) return refused();
    return [](QPointer<SignalRService> hub, QString id, QStringList ids) -> QCoro::Task<bool> {
        if (!hub) co_return false;
        const bool ok = co_await hub->deleteMessages(id, ids);
        co_return ok;
    }(m_hub, m_id, messageIds);
}

QCoro::QmlTask ChatVM::togglePin(const QVariant& message) {
    const auto m = messageOf(message);
    return m ? togglePin(*m) : refused();
}

QCoro::QmlTask ChatVM::toggleReaction(const QVariant& message, const QString& emoji) {
    const auto m = messageOf(message);
    if (!m) return refused();
    return toggleReaction(*m, emoji);
}

QCoro::QmlTask ChatVM::votePoll(const QVariant& message, const QStringList& optionIds) {
    const auto m = messageOf(message);
    return m ? votePoll(*m, optionIds) : refused();
}

QCoro::QmlTask ChatVM::closePoll(const QVariant& message) {
    const auto m = messageOf(message);
    return m ? closePoll(*m) : refused();
}

QCoro::QmlTask ChatVM::createPoll(const QString& question, const QVariant& options,
                                  bool allowMultiple) {
    return createPoll(question, options.toStringList(), allowMultiple);
}

QCoro::QmlTask ChatVM::sendLocation(const QVariant& location) {
    if (location.metaType() == QMetaType::fromType<LocationDto>())
        return sendLocation(location.value<LocationDto>());
    return sendLocation(LocationDto::fromJson(QJsonObject::fromVariantMap(location.toMap())));
}

QCoro::QmlTask ChatVM::sendContact(const QVariant& userId, const QString& displayName) {
    return sendContact(userId.toString(), displayName);
}

// ---- Optimistic messages ------------------------------------------------------------------

void ChatVM::retrySend(const MessageDto& message) {
    if (!message.sendStatus || !message.clientId) return;
    const int i = indexOf(message.id);
    if (i >= 0) {
        QList<MessageDto> next = std::exchange(m_state.messages, {});
        next[i].sendStatus = MessageSendStatus::Sending;
        publish({.messages = std::move(next)}, i);
    }
    if (m_outbox) m_outbox->retry(*message.clientId);
}

void ChatVM::discardFailed(const MessageDto& message) {
    if (!message.sendStatus) return;
    const int i = indexOf(message.id);
    if (i >= 0) {
        ChatState::Changes changes;
        QList<MessageDto> next = std::exchange(m_state.messages, {});
        next.removeAt(i);
        removeFromSearch(i, changes);
        changes.messages = std::move(next);
        publish(std::move(changes), i);
    }
    if (m_outbox && message.clientId) m_outbox->_remove(*message.clientId);
}
