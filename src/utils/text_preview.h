#pragma once

#include <QString>

// The start of a text file as shown by the document viewer: at most `limit` bytes decoded as
// UTF-8 (malformed sequences replaced, a leading byte-order mark dropped).
struct TextPreview {
    static constexpr qint64 kLimit = 1024 * 1024;

    QString text;
    bool truncated = false;  // the file holds more than was read

    // Throws std::runtime_error when the file cannot be read.
    static TextPreview read(const QString& path, qint64 limit = kLimit);
};
