#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// What a reconnecting hub connection knows when it asks for the next delay.
struct RetryContext {
    int previousRetryCount = 0;  // reconnect attempts already made since the connection was lost
    qint64 elapsedMilliseconds = 0;  // since the connection was lost
    QString retryReason;             // why the connection was lost, or why the last attempt failed
};

// Decides when a lost hub connection tries again; nothing means give up.
class RetryPolicy {
public:
    virtual ~RetryPolicy() = default;
    virtual std::optional<int> nextRetryDelayInMilliseconds(const RetryContext& context) = 0;
};
