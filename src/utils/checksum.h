#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Whether the file's SHA-256 (an expected text of 64 characters) or SHA-512 digest equals the
// expected hexadecimal text, case-insensitively. An empty expectation checks nothing and gives
// true without reading the file. Hashing runs on a worker thread; a missing or unreadable file
// throws std::runtime_error.
QCoro::Task<bool> matchesChecksum(QString path, QString expected);

// The same check on the calling thread.
bool matchesChecksumNow(const QString& path, const QString& expected);
