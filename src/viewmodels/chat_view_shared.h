#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "models/message_dto.h"
#include "services/upload_source.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/message_selection_vm.h"

// What every host of an open conversation does with its composer and list: sending the draft
// (text, then the pending files in groups), saving an edit, taking files into the tray, contact
// cards and the multi-selection rules. Failures reach the host as `errorRaised` texts for its
// toast; `composerTextRequested` asks it to put a text into its field.
class ChatViewShared : public QObject {
    Q_OBJECT
    Q_PROPERTY(ChatVM* chat READ chat WRITE setChat NOTIFY chatChanged)
    Q_PROPERTY(
        MessageSelectionVM* selection READ selection WRITE setSelection NOTIFY selectionChanged)

public:
    static inline const QString kUploadingText = QStringLiteral("Đang gửi file, vui lòng chờ");
    static inline const QString kTooManyFilesText =
        QStringLiteral("Mỗi lần chỉ gửi được tối đa 30 file");
    static inline const QString kEditFailedText =
        QStringLiteral("Không sửa được tin nhắn, vui lòng thử lại");
    static inline const QString kContactFailedText =
        QStringLiteral("Không gửi được danh thiếp, vui lòng thử lại");
    static constexpr int kMediaSliceSize = 30;
    static inline const QString kFileRefusedText =
        QStringLiteral("Không gửi được file, vui lòng thử lại");

    explicit ChatViewShared(QObject* parent = nullptr);

    ChatVM* chat() const { return m_chat; }
    void setChat(ChatVM* chat);
    MessageSelectionVM* selection() const { return m_selection; }
    void setSelection(MessageSelectionVM* selection);

    // True, after the uploading warning, while an upload runs.
    Q_INVOKABLE bool warnIfUploading();
    // The composer's content: the edit in progress, or the text and then the pending files.
    // Answers whether everything went.
    QCoro::Task<bool> sendDraft(QString fieldText);
    Q_INVOKABLE QCoro::QmlTask sendDraftFrom(const QString& fieldText);
    QCoro::Task<bool> saveEdit(QString fieldText);
    // Pictures and videos without the tray, in albums of at most 30 in order; stops at the first
    // failure. Answers whether everything went.
    QCoro::Task<bool> sendMedia(QList<UploadSource> files);
    Q_INVOKABLE QCoro::QmlTask sendMediaPaths(const QStringList& paths);
    // Each file as a message of its own, in order; stops at the first failure.
    QCoro::Task<bool> sendFiles(QList<UploadSource> files);
    Q_INVOKABLE QCoro::QmlTask sendFilePaths(const QStringList& paths);
    void addPendingFiles(const QList<UploadSource>& files);
    // Files by path; folders and unreadable paths are left out.
    Q_INVOKABLE void addPendingFilePaths(const QStringList& paths);
    Q_INVOKABLE QCoro::QmlTask sendContact(const QString& userId, const QString& displayName);
    // A recorded voice clip, uploaded with its duration and waveform; the recording is deleted
    // afterwards whether it went or not. Answers whether it went.
    QCoro::Task<bool> sendVoice(QString path, std::chrono::milliseconds duration, QString waveform);
    Q_INVOKABLE QCoro::QmlTask sendVoiceClip(const QVariant& clip);

    // Multi-selection: only sent messages that are neither deleted nor system ones.
    static bool canSelect(const MessageDto& message);
    Q_INVOKABLE bool canSelectMessage(const QVariant& message) const;
    // Toggles one message, or selects the range to it with `range`; false with the limit
    // warning when the limit refused it.
    Q_INVOKABLE bool toggleSelected(const QString& messageId, bool range);
    // Keeps only selected ids that are still loaded and selectable; runs by itself whenever the
    // chat's messages change.
    Q_INVOKABLE void retainSelection();
    Q_INVOKABLE QVariantList selectedMessages() const;

Q_SIGNALS:
    void chatChanged();
    void selectionChanged();
    void errorRaised(const QString& text);
    void composerTextRequested(const QString& text);

private:
    QStringList selectableIds() const;
    // Sends the groups in order, one file with sendFile, more as an album; stops at a failure.
    QCoro::Task<bool> sendGroups(QList<QList<UploadSource>> groups);
    // Says what failed: the error's text, or the plain refusal when there is no error.
    void raiseFailure(const std::exception_ptr& error);

    QPointer<ChatVM> m_chat;
    QPointer<MessageSelectionVM> m_selection;
};
