#pragma once

#include <QList>
#include <QString>

// Accent- and case-insensitive matching shared by every search box: Vietnamese letters fold to
// their base letter ("Đặng" and "dang" match), combining accents fold like precomposed ones.
namespace search_text {

// A half-open range [start, end) of indices into the displayed text.
struct Range {
    qsizetype start = 0;
    qsizetype end = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

// The folded text: lower-cased, Vietnamese letters by their base letter, combining marks dropped.
QString foldForSearch(const QString& text);

// True when the folded text contains the folded, trimmed query; an empty query matches anything.
bool searchMatches(const QString& text, const QString& query);

// Where the query occurs in the text (no overlaps, in order), for highlighting; each range
// also covers the combining marks that follow its last letter. No ranges for an empty query.
QList<Range> searchRanges(const QString& text, const QString& query);

// A contact matches on display name, e-mail, department or division.
bool contactMatches(const QString& query, const QString& department, const QString& division,
                    const QString& email, const QString& displayName);

}  // namespace search_text
