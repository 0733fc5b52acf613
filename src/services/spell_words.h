#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A word of a line worth checking: where it is in the line and its text in composed form (NFC),
// as the dictionaries hold it.
struct SpellWord {
    int start = 0;
    int length = 0;
    QString text;
    bool operator==(const SpellWord&) const = default;
};

// The words of one line (a text block): runs of letters with their combining marks, an apostrophe
// kept inside an English word. Left out: one-letter words, all-capital abbreviations, and whole
// chunks between spaces that hold a digit, "@", "#", "/", "\", "_", "www." or an emoji shortcode
// (":smile:"), so links, addresses, mentions and codes are never marked.
QList<SpellWord> spellWords(const QString& line);

// A Vietnamese syllable with its tone mark moved onto each of its other vowels, in composed
// form: written with the older placement ("hòa", "thủy") it matches a dictionary that holds the
// newer one ("hoà", "thuỷ"), and the other way round. Empty without exactly one tone mark.
QStringList toneVariants(const QString& syllable);
