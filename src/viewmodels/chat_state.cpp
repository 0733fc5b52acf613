/*
 * Builds the next chat state from the current one plus a set of changes, and answers questions
 * about the state's messages and search results. The functions leave the state they are called on
 * as it is. Search positions are bounds-checked here because the result list and the current index
 * are separate fields.
 */
#include "viewmodels/chat_state.h"

namespace {
// Moves the given value out of the change, or copies the current one. An engaged but empty value
// counts as given: an empty string clears the text, whereas nullopt keeps it.
template <typename T>
T take(std::optional<T>& given, const T& current) {
    return given ? std::move(*given) : current;
}
}  // namespace

ChatState ChatState::copyWith(Changes changes) const {
    ChatState next;
    // There is no clear flag for the conversation, so a change can replace a known record but not
    // remove it.
    next.conversation = changes.conversation ? std::move(changes.conversation) : conversation;
    next.messages = take(changes.messages, messages);
    next.messageText = take(changes.messageText, messageText);
    next.typingText = take(changes.typingText, typingText);
    next.isLoading = changes.isLoading.value_or(isLoading);
    next.isLoadingOlder = changes.isLoadingOlder.value_or(isLoadingOlder);
    next.hasMore = changes.hasMore.value_or(hasMore);
    next.error = std::move(changes.error);
    // An empty replyingTo in the change already means "keep", so dropping the reply needs its own
    // flag, which is tested first. Editing and upload progress follow the same pattern.
    next.replyingTo = changes.clearReply   ? std::nullopt
                      : changes.replyingTo ? std::move(changes.replyingTo)
                                           : replyingTo;
    next.editing = changes.clearEditing ? std::nullopt
                   : changes.editing    ? std::move(changes.editing)
                                        : editing;
    next.uploadProgress = changes.clearUploadProgress ? std::nullopt
                          : changes.uploadProgress    ? changes.uploadProgress
                                                      : uploadProgress;
    next.pendingFiles = take(changes.pendingFiles, pendingFiles);
    next.pinnedMessages = take(changes.pinnedMessages, pinnedMessages);
    next.isSearching = changes.isSearching.value_or(isSearching);
    next.searchQuery = take(changes.searchQuery, searchQuery);
    next.searchResults = take(changes.searchResults, searchResults);
    next.searchCurrentIndex = changes.searchCurrentIndex.value_or(searchCurrentIndex);
    return next;
}

bool ChatState::isPinned(const MessageDto& message) const {
    return std::any_of(pinnedMessages.cbegin(), pinnedMessages.cend(),
                       [&](const MessageDto& p) { return p.id == message.id; });
}

std::optional<MessageDto> ChatState::lastOwnMessage(const QString& userId) const {
    // The list runs oldest first, so walking it backwards makes the first hit the newest one.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (it->senderId == userId && !it->isDeleted && it->type != MessageType::System) return *it;
    }
    return std::nullopt;
}

int ChatState::currentMatchMessageIndex() const {
    // The index is -1 without a match, and a new result list may be shorter than the old index.
    if (searchCurrentIndex < 0 || searchCurrentIndex >= searchResults.size()) return -1;
    return searchResults[searchCurrentIndex];
}

QString ChatState::searchLabel() const {
    if (searchResults.isEmpty()) return QStringLiteral("0/0");
    // The stored position counts from 0: index 2 of 12 results reads "3/12".
    return QString::number(searchCurrentIndex + 1) + u'/' + QString::number(searchResults.size());
}
