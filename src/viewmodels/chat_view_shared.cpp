#include "viewmodels/chat_view_shared.h"

#include <QFile>
#include <QFileInfo>

#include "viewmodels/chat_vm.h"
#include "viewmodels/failure_text.h"
#include "viewmodels/message_selection_vm.h"

ChatViewShared::ChatViewShared(QObject* parent) : QObject(parent) {}

void ChatViewShared::setChat(ChatVM* chat) {
    if (m_chat == chat) return;
    // The old chat may stay alive after the switch, and its changes must no longer trim the
    // selection.
    if (m_chat) disconnect(m_chat->messagesModel(), nullptr, this, nullptr);
    m_chat = chat;
    if (m_chat) {
        // A message deleted, or gone from the list, leaves the selection at once.
        ChatMessagesModel* messages = m_chat->messagesModel();
        // ChatVM::publish() replaces its state before it updates this model, so retainSelection()
        // already reads the new messages when these signals arrive.
        connect(messages, &QAbstractItemModel::dataChanged, this, &ChatViewShared::retainSelection);
        connect(messages, &QAbstractItemModel::rowsRemoved, this, &ChatViewShared::retainSelection);
        connect(messages, &QAbstractItemModel::modelReset, this, &ChatViewShared::retainSelection);
    }
    emit chatChanged();
}

void ChatViewShared::setSelection(MessageSelectionVM* selection) {
    if (m_selection == selection) return;
    m_selection = selection;
    emit selectionChanged();
}

bool ChatViewShared::warnIfUploading() {
    if (!m_chat || !m_chat->state().uploadProgress) return false;
    emit errorRaised(kUploadingText);
    return true;
}

void ChatViewShared::raiseFailure(const std::exception_ptr& error) {
    if (!error) {
        emit errorRaised(kFileRefusedText);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        emit errorRaised(e.message());
    } catch (const std::exception& e) {
        emit errorRaised(QStringLiteral("Lỗi: ") + failureTextOf(e));
    } catch (...) {
        emit errorRaised(kFileRefusedText);
    }
}

// Answers true when the edit is finished, which includes an unchanged text. An empty field or a
// failed request leaves the edit open and answers false.
QCoro::Task<bool> ChatViewShared::saveEdit(QString fieldText) {
    QPointer<ChatVM> chat = m_chat;
    if (!chat || !chat->state().editing) co_return false;
    // Copied out of the state, which hub events may replace during the request; a deletion can
    // even clear the edit.
    const MessageDto message = *chat->state().editing;
    const QString text = fieldText.trimmed();
    if (text.isEmpty()) co_return false;
    // Nothing to send: the edit closes without a request, and the field gets back the text the
    // chat holds.
    if (text == message.content) {
        chat->cancelEdit();
        emit composerTextRequested(chat->messageText());
        co_return true;
    }
    QPointer self(this);
    const bool ok = co_await chat->editMessage(message, text);
    // With the host or the chat gone there is no edit to close and no field to fill, so just the
    // result is passed on.
    if (!self || !chat) co_return ok;
    if (!ok) {
        emit errorRaised(kEditFailedText);
        co_return false;
    }
    chat->cancelEdit();
    emit composerTextRequested(chat->messageText());
    co_return true;
}

QCoro::Task<bool> ChatViewShared::sendDraft(QString fieldText) {
    QPointer<ChatVM> chat = m_chat;
    if (!chat) co_return false;
    if (chat->state().editing) {
        const bool saved = co_await saveEdit(fieldText);
        co_return saved;
    }
    QPointer self(this);
    const QString text = chat->messageText().trimmed();
    const QList<UploadSource> files = chat->state().pendingFiles;
    const bool replying = chat->state().replyingTo.has_value();
    if (files.isEmpty() || replying) {
        if (!text.isEmpty() && chat->sendMessage()) emit composerTextRequested(QString());
        if (files.isEmpty()) co_return true;
    }
    if (warnIfUploading()) co_return false;

    std::optional<QString> caption;
    if (!replying && !text.isEmpty()) caption = text;
    chat->clearPendingFiles();
    if (caption) {
        emit composerTextRequested(QString());
        chat->setMessageText(QString());
    }
    // Every document on its own, in tray order; then the pictures and videos as one album.
    QList<QList<UploadSource>> groups;
    QList<UploadSource> media;
    for (const UploadSource& f : files) {
        if (f.isMedia())
            media.append(f);
        else
            groups.append(QList<UploadSource>{f});
    }
    if (!media.isEmpty()) groups.append(media);

    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QList<UploadSource>& group = groups[i];
        const std::optional<QString> groupCaption =
            i == groups.size() - 1 ? caption : std::optional<QString>();
        bool ok = false;
        std::exception_ptr error;
        try {
            if (group.size() == 1)
                ok = co_await chat->sendFile(group.first(), groupCaption);
            else
                ok = co_await chat->sendAlbum(group, groupCaption);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self || !chat) co_return false;
        if (ok && !error) continue;
        // The failed group and the ones after it go back to the tray, the caption to the field.
        QList<UploadSource> unsent;
        for (qsizetype j = i; j < groups.size(); ++j) unsent.append(groups[j]);
        chat->addPendingFiles(unsent);
        if (caption && chat->messageText().isEmpty()) {
            chat->setMessageText(*caption);
            emit composerTextRequested(*caption);
        }
        raiseFailure(error);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ChatViewShared::sendGroups(QList<QList<UploadSource>> groups) {
    QPointer<ChatVM> chat = m_chat;
    if (!chat || groups.isEmpty() || warnIfUploading()) co_return false;
    QPointer self(this);
    for (const QList<UploadSource>& group : groups) {
        bool ok = false;
        std::exception_ptr error;
        try {
            if (group.size() == 1)
                ok = co_await chat->sendFile(group.first());
            else
                ok = co_await chat->sendAlbum(group);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self || !chat) co_return false;
        if (ok && !error) continue;
        raiseFailure(error);
        co_return false;
    }
    co_return true;
}

namespace {

QList<UploadSource> sourcesOf(const QStringList& paths) {
    QList<UploadSource> files;
    for (const QString& path : paths) files.append(UploadSource::fromFile(path));
    return files;
}

}  // namespace

QCoro::Task<bool> ChatViewShared::sendMedia(QList<UploadSource> files) {
    QList<QList<UploadSource>> slices;
    for (qsizetype i = 0; i < files.size(); i += kMediaSliceSize)
        slices.append(files.mid(i, kMediaSliceSize));
    const bool ok = co_await sendGroups(std::move(slices));
    co_return ok;
}

QCoro::QmlTask ChatViewShared::sendMediaPaths(const QStringList& paths) {
    return sendMedia(sourcesOf(paths));
}

QCoro::Task<bool> ChatViewShared::sendFiles(QList<UploadSource> files) {
    QList<QList<UploadSource>> groups;
    for (const UploadSource& file : files) groups.append(QList<UploadSource>{file});
    const bool ok = co_await sendGroups(std::move(groups));
    co_return ok;
}

QCoro::QmlTask ChatViewShared::sendFilePaths(const QStringList& paths) {
    return sendFiles(sourcesOf(paths));
}

// The coroutine takes the text by value, so the caller's string need not outlive this call.
QCoro::QmlTask ChatViewShared::sendDraftFrom(const QString& fieldText) {
    return sendDraft(fieldText);
}

void ChatViewShared::addPendingFiles(const QList<UploadSource>& files) {
    if (files.isEmpty() || !m_chat) return;
    // The chat may take fewer files than offered. Those taken stay in the tray, and the warning
    // covers the rest.
    const int taken = m_chat->addPendingFiles(files);
    if (taken < files.size()) emit errorRaised(kTooManyFilesText);
}

void ChatViewShared::addPendingFilePaths(const QStringList& paths) {
    QList<UploadSource> files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isFile() && info.isReadable()) files.append(UploadSource::fromFile(path));
    }
    addPendingFiles(files);
}

QCoro::QmlTask ChatViewShared::sendContact(const QString& userId, const QString& displayName) {
    // The lambda captures nothing and receives everything as parameters: these are copied into the
    // coroutine's frame, whereas captures would vanish with the temporary lambda at the first
    // wait.
    return [](QPointer<ChatViewShared> self, QPointer<ChatVM> chat, QString id,
              QString name) -> QCoro::Task<bool> {
        if (!chat) co_return false;
        const bool ok = co_await chat->sendContact(id, name);
        if (self && !ok) emit self->errorRaised(kContactFailedText);
        co_return ok;
    }(this, m_chat, userId, displayName);
}

QCoro::Task<bool> ChatViewShared::sendVoice(QString path, std::chrono::milliseconds duration,
                                            QString waveform) {
    QPointer<ChatVM> chat = m_chat;
    QPointer self(this);
    bool ok = false;
    std::exception_ptr failure;
    if (chat) {
        // The arguments are built before the wait: g++ 12 destroys temporaries of an
        // expression holding co_await that it never built, which here sent the note with a
        // garbled waveform and corrupted the heap.
        UploadSource source = UploadSource::fromFile(path);
        std::optional<VoiceNote> voice = VoiceNote{duration, waveform};
        QCoro::Task<bool> sending =
            chat->sendFile(std::move(source), std::nullopt, std::move(voice));
        try {
            ok = co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    QFile::remove(path);
    if (self && (failure || !ok)) self->raiseFailure(failure);
    co_return ok;
}

QCoro::QmlTask ChatViewShared::sendVoiceClip(const QVariant& clip) {
    const QVariantMap map = clip.toMap();
    return sendVoice(
        map.value(QStringLiteral("path")).toString(),
        std::chrono::milliseconds(map.value(QStringLiteral("durationMs")).toLongLong()),
        map.value(QStringLiteral("waveform")).toString());
}

bool ChatViewShared::canSelect(const MessageDto& message) {
    // A set sendStatus marks a message that the server has not confirmed.
    return !message.isDeleted && message.type != MessageType::System && !message.sendStatus;
}

bool ChatViewShared::canSelectMessage(const QVariant& message) const {
    return message.canConvert<MessageDto>() && canSelect(message.value<MessageDto>());
}

// The ids come in chat order, oldest first, which gives selectRange() the sequence in which a
// range is meant.
QStringList ChatViewShared::selectableIds() const {
    QStringList ids;
    if (!m_chat) return ids;
    for (const MessageDto& m : m_chat->state().messages)
        if (canSelect(m)) ids.append(m.id);
    return ids;
}

bool ChatViewShared::toggleSelected(const QString& messageId, bool range) {
    if (!m_selection) return false;
    const bool ok = range ? m_selection->selectRange(selectableIds(), messageId)
                          : m_selection->toggle(messageId);
    if (!ok)
        emit errorRaised(
            QStringLiteral("Chỉ chọn được tối đa %1 tin nhắn").arg(m_selection->limit()));
    return ok;
}

void ChatViewShared::retainSelection() {
    // Runs on each change of the message model, so an inactive selection skips building the id
    // list.
    if (m_selection && m_selection->isActive()) m_selection->retain(selectableIds());
}

QVariantList ChatViewShared::selectedMessages() const {
    QVariantList out;
    if (!m_chat || !m_selection) return out;
    // Walks the chat rather than the selection, so the result is in time order whatever order the
    // messages were picked in.
    for (const MessageDto& m : m_chat->state().messages)
        if (canSelect(m) && m_selection->isSelected(m.id)) out.append(QVariant::fromValue(m));
    return out;
}
