#pragma once

#include "services/signalr/retry_policy.h"

// Reconnects for ever: at once, then after 1, 2 and 3 seconds, then every 5 seconds.
// `secondMs` is the length of one step; tests shorten it.
class ForeverRetryPolicy final : public RetryPolicy {
public:
    explicit ForeverRetryPolicy(int secondMs = 1000) : m_secondMs(secondMs) {}

    std::optional<int> nextRetryDelayInMilliseconds(const RetryContext& context) override {
        const int attempts = context.previousRetryCount;
        if (attempts <= 0) return 0;
        return (attempts <= 3 ? attempts : 5) * m_secondMs;
    }

private:
    int m_secondMs;
};
