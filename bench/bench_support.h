#pragma once

#include <QList>
#include <algorithm>
#include <functional>

#include "test_support.h"

// Driving coroutines and waits from the benchmark's plain code.
namespace bench {

// The tests' coroutine and wait helpers, with a benchmark's longer default wait.
using korvi::test::await;
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    return korvi::test::waitUntil(condition, timeoutMs);
}

template <typename T>
T percentile(QList<T> values, double q) {
    if (values.isEmpty()) return T{};
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(q * values.size())));
}

}  // namespace bench
