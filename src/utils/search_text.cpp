#include "search_text.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <bitset>

namespace search_text {
namespace {

bool isCombiningMark(char16_t unit) {
    return unit >= 0x0300 && unit <= 0x036F;
}

char16_t baseLetter(char16_t lower) {
    struct Family {
        char16_t base;
        const char16_t* letters;
    };
    static constexpr Family kFamilies[] = {
        {u'a', u"àáảãạăằắẳẵặâầấẩẫậ"},
        {u'e', u"èéẻẽẹêềếểễệ"},
        {u'i', u"ìíỉĩị"},
        {u'o', u"òóỏõọôồốổỗộơờớởỡợ"},
        {u'u', u"ùúủũụưừứửữự"},
        {u'y', u"ỳýỷỹỵ"},
        {u'd', u"đ"},
    };
    for (const Family& family : kFamilies) {
        for (const char16_t* letter = family.letters; *letter; ++letter) {
            if (*letter == lower) return family.base;
        }
    }
    return lower;
}

// What each UTF-16 code unit folds to, computed once: folding then costs one lookup per unit.
// The few units whose lower case is longer than one unit (İ) keep their full lower case.
struct FoldTable {
    std::array<char16_t, 0x10000> single{};
    std::bitset<0x10000> multi;
    QHash<char16_t, QString> longer;

    FoldTable() {
        // Lower-cases all units in one call; where that stays one unit per unit (all but a few),
        // the result lines up with the input.
        QString units;
        units.reserve(0x10000);
        for (char32_t unit = 0; unit < 0x10000; ++unit) {
            const auto c = char16_t(unit);
            single[unit] = c;
            // Surrogate halves are copied as they are, so pairs (emoji) stay intact.
            if (!QChar::isSurrogate(unit) && !isCombiningMark(c) && !expands(c)) units += QChar(c);
        }
        const QString lowered = units.toLower();
        const bool aligned = lowered.size() == units.size();
        for (qsizetype i = 0; i < units.size(); ++i) {
            const char16_t c = units.at(i).unicode();
            if (aligned) {
                single[c] = letterBase(lowered.at(i).unicode());
            } else {
                setOne(c);
            }
        }
        for (char16_t c : kExpanding) setOne(c);
    }

    // Units whose lower case is longer than one unit.
    static constexpr char16_t kExpanding[] = {u'\u0130'};
    static bool expands(char16_t c) {
        for (char16_t e : kExpanding) {
            if (c == e) return true;
        }
        return false;
    }
    static char16_t letterBase(char16_t lower) {
        // Only Latin letters with marks have a base letter.
        return lower >= 0x00C0 && lower < 0x1F00 ? baseLetter(lower) : lower;
    }
    void setOne(char16_t c) {
        const QString lower = QString(QChar(c)).toLower();
        if (lower.size() == 1) {
            single[c] = letterBase(lower.at(0).unicode());
        } else {
            multi.set(c);
            longer.insert(c, lower);
        }
    }
};

// Never destroyed: the cache's worker and objects ended during exit may still fold after the
// program's statics are gone.
const FoldTable& foldTable() {
    static const FoldTable* const table = new FoldTable();
    return *table;
}

// Folds text; with sources, records for each folded unit the index of the input unit it came from.
QString fold(const QString& text, QList<qsizetype>* sources = nullptr) {
    if (text.isEmpty()) return {};  // no table for an empty query (the list at start)
    const FoldTable& table = foldTable();
    QString folded;
    folded.reserve(text.size());
    if (sources) sources->reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (isCombiningMark(unit)) continue;
        if (table.multi.test(unit)) {
            const QString& lower = table.longer[unit];
            folded += lower;
            if (sources) sources->insert(sources->size(), lower.size(), i);
        } else {
            folded += QChar(table.single[unit]);
            if (sources) sources->append(i);
        }
    }
    return folded;
}

}  // namespace

QString foldForSearch(const QString& text) {
    return fold(text);
}

bool searchMatches(const QString& text, const QString& query) {
    const QString needle = fold(query.trimmed());
    return needle.isEmpty() || fold(text).contains(needle);
}

QList<Range> searchRanges(const QString& text, const QString& query) {
    QList<Range> ranges;
    const QString needle = fold(query.trimmed());
    if (needle.isEmpty()) return ranges;
    QList<qsizetype> sources;
    const QString folded = fold(text, &sources);
    for (qsizetype at = folded.indexOf(needle); at >= 0;
         at = folded.indexOf(needle, at + needle.size())) {
        qsizetype end = sources[at + needle.size() - 1] + 1;
        while (end < text.size() && isCombiningMark(text.at(end).unicode())) ++end;
        ranges.append({sources[at], end});
    }
    return ranges;
}

bool contactMatches(const QString& query, const QString& department, const QString& division,
                    const QString& email, const QString& displayName) {
    return searchMatches(displayName, query) || searchMatches(email, query) ||
           searchMatches(department, query) || searchMatches(division, query);
}

QList<Range> wordPrefixRanges(const QString& text, const QStringList& foldedTerms) {
    QList<Range> all;
    for (const QString& term : foldedTerms) {
        for (const Range& r : searchRanges(text, term)) {
            // The character before the match, skipping its combining marks, must not be a letter.
            qsizetype before = r.start - 1;
            while (before >= 0 && text.at(before).unicode() >= 0x300 &&
                   text.at(before).unicode() <= 0x36f)
                --before;
            if (before < 0 || !text.at(before).isLetterOrNumber()) all.append(r);
        }
    }
    std::sort(all.begin(), all.end(),
              [](const Range& a, const Range& b) { return a.start < b.start; });
    QList<Range> merged;
    for (const Range& r : all) {
        if (!merged.isEmpty() && r.start <= merged.last().end)
            merged.last().end = std::max(merged.last().end, r.end);
        else
            merged.append(r);
    }
    return merged;
}

}  // namespace search_text
