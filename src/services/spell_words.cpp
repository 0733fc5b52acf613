#include "services/spell_words.h"

namespace {

bool isWordChar(QChar c) {
    return c.isLetter() || c.isMark();
}

bool isApostrophe(QChar c) {
    return c == u'\'' || c == QChar(0x2019);
}

// Chunks that are links, addresses, mentions, numbers or codes rather than words.
bool skipChunk(QStringView chunk) {
    for (QChar c : chunk) {
        if (c.isDigit() || c == u'@' || c == u'#' || c == u'/' || c == u'\\' || c == u'_')
            return true;
    }
    if (chunk.contains(u"www.", Qt::CaseInsensitive)) return true;
    return chunk.size() > 2 && chunk.startsWith(u':') && chunk.endsWith(u':');
}

bool isAbbreviation(const QString& word) {
    bool upper = false;
    for (QChar c : word) {
        if (c.isLower()) return false;
        if (c.isUpper()) upper = true;
    }
    return upper;
}

void addWord(QList<SpellWord>& out, const QString& line, int start, int end) {
    const QString raw = line.mid(start, end - start);
    const QString text = raw.normalized(QString::NormalizationForm_C);
    if (text.size() < 2 || isAbbreviation(text)) return;
    out.append(SpellWord{start, end - start, text});
}

void wordsOfChunk(QList<SpellWord>& out, const QString& line, int from, int to) {
    int i = from;
    while (i < to) {
        if (!isWordChar(line[i]) || line[i].isMark()) {
            ++i;
            continue;
        }
        int end = i;
        while (end < to) {
            if (isWordChar(line[end])) {
                ++end;
            } else if (isApostrophe(line[end]) && end + 1 < to && line[end + 1].isLetter()) {
                end += 2;
            } else {
                break;
            }
        }
        addWord(out, line, i, end);
        i = end;
    }
}

// The five Vietnamese tone marks, as combining characters.
bool isToneMark(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x0300 || u == 0x0301 || u == 0x0303 || u == 0x0309 || u == 0x0323;
}

bool isVowel(QChar c) {
    static const QString vowels = QStringLiteral("aeiouyAEIOUY");
    return vowels.contains(c);
}

}  // namespace

QList<SpellWord> spellWords(const QString& line) {
    QList<SpellWord> out;
    int i = 0;
    const int n = int(line.size());
    while (i < n) {
        while (i < n && line[i].isSpace()) ++i;
        int end = i;
        while (end < n && !line[end].isSpace()) ++end;
        if (end > i && !skipChunk(QStringView(line).mid(i, end - i)))
            wordsOfChunk(out, line, i, end);
        i = end;
    }
    return out;
}

QStringList toneVariants(const QString& syllable) {
    // Decomposed, each vowel is its base letter followed by its marks (circumflex, breve, horn,
    // then the tone): the tone can be lifted off and put after another vowel's own marks.
    const QString d = syllable.normalized(QString::NormalizationForm_D);
    int tonePos = -1;
    for (int i = 0; i < d.size(); ++i) {
        if (!isToneMark(d[i])) continue;
        if (tonePos >= 0) return {};
        tonePos = i;
    }
    if (tonePos < 0) return {};
    const QChar tone = d[tonePos];
    QString bare = d;
    bare.remove(tonePos, 1);
    QStringList out;
    for (int i = 0; i < bare.size(); ++i) {
        if (!isVowel(bare[i])) continue;
        int after = i + 1;
        while (after < bare.size() && bare[after].isMark()) ++after;
        QString candidate = bare;
        candidate.insert(after, tone);
        const QString composed = candidate.normalized(QString::NormalizationForm_C);
        if (composed != syllable.normalized(QString::NormalizationForm_C) &&
            !out.contains(composed))
            out.append(composed);
    }
    return out;
}
