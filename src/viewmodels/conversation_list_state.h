#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/conversation_dto.h"

// What the conversation list publishes on every change; a new value each time.
struct ConversationListState {
    QList<ConversationDto> conversations;  // the whole list in list order
    QList<ConversationDto> filtered;  // the rows shown: with a last message, matching, pinned first
    QString searchText;
    bool isLoading = true;         // a first load is under way and nothing is shown yet
    std::optional<QString> error;  // the failure text of a visible load

    // The fields a change may replace; those left empty keep their value, except the error.
    struct Changes {
        std::optional<QList<ConversationDto>> conversations = std::nullopt;
        std::optional<QList<ConversationDto>> filtered = std::nullopt;
        std::optional<QString> searchText = std::nullopt;
        std::optional<bool> isLoading = std::nullopt;
        std::optional<QString> error = std::nullopt;
    };

    // Every change that does not pass an error clears it, so a stale failure never outlives the
    // next event (a hub update after a failed load, a retry).
    ConversationListState copyWith(Changes changes) const {
        ConversationListState next;
        next.conversations = changes.conversations ? *changes.conversations : conversations;
        next.filtered = changes.filtered ? *changes.filtered : filtered;
        next.searchText = changes.searchText ? *changes.searchText : searchText;
        next.isLoading = changes.isLoading.value_or(isLoading);
        next.error = changes.error;
        return next;
    }

    bool operator==(const ConversationListState&) const = default;
};
