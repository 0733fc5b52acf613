#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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

// True when already folded text contains an already folded, non-empty query. Names are short:
// a scan for the first unit and a compare beat the general substring search.
inline bool foldedContains(QStringView folded, QStringView query) {
    const qsizetype n = query.size();
    if (n == 0) return true;
    const char16_t* hay = reinterpret_cast<const char16_t*>(folded.data());
    const char16_t* needle = reinterpret_cast<const char16_t*>(query.data());
    const char16_t first = needle[0];
    for (qsizetype i = 0, last = folded.size() - n; i <= last; ++i) {
        if (hay[i] != first) continue;
        qsizetype k = 1;
        while (k < n && hay[i + k] == needle[k]) ++k;
        if (k == n) return true;
    }
    return false;
}

// True when the folded text contains the folded, trimmed query; an empty query matches anything.
bool searchMatches(const QString& text, const QString& query);

// Where the query occurs in the text (no overlaps, in order), for highlighting; each range
// also covers the combining marks that follow its last letter. No ranges for an empty query.
QList<Range> searchRanges(const QString& text, const QString& query);

// Where words of the text begin with one of the already folded terms (the rule of the search
// over every message), merged and in order, for highlighting.
QList<Range> wordPrefixRanges(const QString& text, const QStringList& foldedTerms);

// A contact matches on display name, e-mail, department or division.
bool contactMatches(const QString& query, const QString& department, const QString& division,
                    const QString& email, const QString& displayName);

}  // namespace search_text
