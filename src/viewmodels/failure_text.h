#pragma once

#include <QString>
#include <exception>

#include "services/api_exception.h"

// The text a failure shows or logs: the server's message for an ApiException.
inline QString failureTextOf(const std::exception& e) {
    if (const auto* api = dynamic_cast<const ApiException*>(&e)) return api->message();
    return QString::fromUtf8(e.what());
}

// The text a failed load shows the user: the server's message for an ApiException, otherwise the
// operation's own fallback. Anything else (a decoding error's English) is for the log only.
inline QString shownFailureTextOf(const std::exception& e, const QString& fallback) {
    if (const auto* api = dynamic_cast<const ApiException*>(&e)) return api->message();
    return fallback;
}
