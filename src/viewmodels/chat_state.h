#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/conversation_dto.h"
#include "models/message_dto.h"
#include "services/upload_source.h"

// What an open chat publishes on every change; a new value each time.
struct ChatState {
    static constexpr int kMaxPendingFiles = 30;

    std::optional<ConversationDto> conversation;  // the list's record, or none when unknown
    QList<MessageDto> messages;                   // oldest first; optimistic ones at the end
    QString messageText;                          // the composer text
    QString typingText;                           // "<name> đang nhập..." while someone types
    bool isLoading = true;
    bool isLoadingOlder = false;   // a server page of older messages is loading
    bool hasMore = true;           // older messages may exist on the server
    std::optional<QString> error;  // failure text of the first load
    std::optional<MessageDto> replyingTo;
    std::optional<MessageDto> editing;
    std::optional<double> uploadProgress;  // 0.0 to 1.0 while files upload
    QList<UploadSource> pendingFiles;      // chosen but not yet sent
    QList<MessageDto> pinnedMessages;
    bool isSearching = false;
    QString searchQuery;          // the query whose results are shown
    QList<int> searchResults;     // indexes into messages, ascending
    int searchCurrentIndex = -1;  // position in searchResults, -1 for none

    // The fields a change may replace; those left empty keep their value, except the error. A
    // clear flag wins over a value given for the same field.
    struct Changes {
        std::optional<ConversationDto> conversation = std::nullopt;
        std::optional<QList<MessageDto>> messages = std::nullopt;
        std::optional<QString> messageText = std::nullopt;
        std::optional<QString> typingText = std::nullopt;
        std::optional<bool> isLoading = std::nullopt;
        std::optional<bool> isLoadingOlder = std::nullopt;
        std::optional<bool> hasMore = std::nullopt;
        std::optional<QString> error = std::nullopt;
        std::optional<MessageDto> replyingTo = std::nullopt;
        std::optional<MessageDto> editing = std::nullopt;
        std::optional<double> uploadProgress = std::nullopt;
        std::optional<QList<UploadSource>> pendingFiles = std::nullopt;
        std::optional<QList<MessageDto>> pinnedMessages = std::nullopt;
        std::optional<bool> isSearching = std::nullopt;
        std::optional<QString> searchQuery = std::nullopt;
        std::optional<QList<int>> searchResults = std::nullopt;
        std::optional<int> searchCurrentIndex = std::nullopt;
        bool clearReply = false;
        bool clearEditing = false;
        bool clearUploadProgress = false;
    };

    // Every change that does not pass an error clears it.
    ChatState copyWith(Changes changes) const;

    // Some pinned message has this message's id.
    bool isPinned(const MessageDto& message) const;
    // The newest message of the user that is neither deleted nor a system message.
    std::optional<MessageDto> lastOwnMessage(const QString& userId) const;
    // The message index of the current search match, or -1.
    int currentMatchMessageIndex() const;
    int searchTotal() const { return int(searchResults.size()); }
    // "3/12", or "0/0" without results.
    QString searchLabel() const;
};
