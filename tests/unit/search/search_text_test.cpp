#include "utils/search_text.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace search_text;

namespace {

// Every accented Vietnamese letter, built by composing vowel forms with the five tone marks
// rather than copied from a list, plus đ; lower and upper case.
QStringList vietnameseLetters() {
    const char16_t* vowelForms[] = {u"a", u"a\u0306", u"a\u0302", u"e", u"e\u0302", u"i",
                                    u"o", u"o\u0302", u"o\u031B", u"u", u"u\u031B", u"y"};
    const char16_t* tones[] = {u"", u"\u0300", u"\u0301", u"\u0309", u"\u0303", u"\u0323"};
    QStringList letters;
    for (const char16_t* form : vowelForms) {
        for (const char16_t* tone : tones) {
            const QString decomposed = QString::fromUtf16(form) + QString::fromUtf16(tone);
            if (decomposed.size() == 1) continue;  // the plain vowel
            letters << decomposed.normalized(QString::NormalizationForm_C);
        }
    }
    letters << QStringLiteral("đ");
    for (qsizetype i = 0, lower = letters.size(); i < lower; ++i) letters << letters[i].toUpper();
    return letters;
}

// The independent expectation: decompose, drop the marks, lower-case; đ has no decomposition.
QString expectedFold(const QString& letter) {
    QString stripped;
    for (QChar c : letter.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing) stripped += c;
    }
    stripped = stripped.toLower();
    return stripped == QStringLiteral("đ") ? QStringLiteral("d") : stripped;
}

TEST(SearchText, FoldsEveryVietnameseLetterToItsBaseLetter) {
    const QStringList letters = vietnameseLetters();
    ASSERT_EQ(QSet<QString>(letters.begin(), letters.end()).size(), 134);
    for (const QString& letter : letters) {
        ASSERT_EQ(letter.size(), 1) << letter.toStdString();
        const QString expected = expectedFold(letter);
        ASSERT_EQ(expected.size(), 1) << letter.toStdString();
        EXPECT_TRUE(QStringLiteral("adeiouy").contains(expected)) << letter.toStdString();
        EXPECT_EQ(foldForSearch(letter), expected) << letter.toStdString();
        // The same letter typed with separate combining accents folds the same way.
        EXPECT_EQ(foldForSearch(letter.normalized(QString::NormalizationForm_D)), expected)
            << letter.toStdString();
    }
}

TEST(SearchText, FoldsTextKeepingWhatIsNotAVietnameseLetter) {
    const std::pair<QString, QString> cases[] = {
        {QString(), QString()},
        {QStringLiteral("Nguyễn Văn Đức"), QStringLiteral("nguyen van duc")},
        {QStringLiteral("TRƯỜNG ĐẠI HỌC 2024!"), QStringLiteral("truong dai hoc 2024!")},
        // Other accented letters are only lower-cased: the table is Vietnamese, not all Latin.
        {QStringLiteral("Ñandü Çava"), QStringLiteral("ñandü çava")},
        // A capital whose lower case is two units keeps both.
        {QStringLiteral("İ"), QStringLiteral("i\u0307")},
        {QStringLiteral("Привет"), QStringLiteral("привет")},
        // Emoji (surrogate pairs, one with a skin-tone modifier) pass through untouched.
        {QStringLiteral("Hà 😀👍🏽 Nội"), QStringLiteral("ha 😀👍🏽 noi")},
        {QStringLiteral("𝐀𐐀"), QStringLiteral("𝐀𐐀")},
        // A lone surrogate half is copied, not dropped or replaced.
        {QString(QChar(0xD83D)) + QStringLiteral("Ă"),
         QString(QChar(0xD83D)) + QStringLiteral("a")},
    };
    for (const auto& [text, folded] : cases) {
        EXPECT_EQ(foldForSearch(text), folded) << text.toStdString();
    }
}

TEST(SearchText, MatchesIgnoringAccentsCaseAndSurroundingSpaces) {
    struct Case {
        QString text;
        QString query;
        bool matches;
    };
    const Case cases[] = {
        {QStringLiteral("Đặng Thị Hồng"), QStringLiteral("dang"), true},
        {QStringLiteral("dang thi hong"), QStringLiteral("ĐẶNG"), true},
        {QStringLiteral("Đặng Thị Hồng"), QStringLiteral("  thi ho  "), true},
        {QStringLiteral("D\u0103\u0323ng"), QStringLiteral("Đặng"), true},
        {QStringLiteral("Đặng Thị Hồng"), QStringLiteral("hung"), false},
        {QStringLiteral("Đặng"), QStringLiteral("dang thi"), false},
        {QStringLiteral("Nhóm 👍 dự án"), QStringLiteral("👍 du"), true},
        {QStringLiteral("anything"), QString(), true},
        {QStringLiteral("anything"), QStringLiteral("   "), true},
        // A query of accents alone folds to nothing, so it matches everything.
        {QStringLiteral("anything"), QStringLiteral("\u0301"), true},
        {QString(), QString(), true},
        {QString(), QStringLiteral("a"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchMatches(c.text, c.query), c.matches)
            << c.text.toStdString() << " / " << c.query.toStdString();
    }
}

TEST(SearchText, RangesPointIntoTheDisplayedText) {
    struct Case {
        QString text;
        QString query;
        QList<Range> ranges;
    };
    const Case cases[] = {
        // The first range covers A, its separate circumflex and the n.
        {QStringLiteral("A\u0302n an"), QStringLiteral("an"), {{0, 3}, {4, 6}}},
        // A match ending on a letter followed by combining marks covers the marks too.
        {QStringLiteral("Ho\u0302\u0300ng"), QStringLiteral("ho"), {{0, 4}}},
        {QStringLiteral("Đặng Đặng"), QStringLiteral(" DANG "), {{0, 4}, {5, 9}}},
        // Matches do not overlap.
        {QStringLiteral("aaaa"), QStringLiteral("aa"), {{0, 2}, {2, 4}}},
        {QStringLiteral("aaa"), QStringLiteral("aa"), {{0, 2}}},
        // Indices count UTF-16 units, so text after an emoji is found where it is.
        {QStringLiteral("😀 Lê"), QStringLiteral("le"), {{3, 5}}},
        {QStringLiteral("Đặng"), QStringLiteral("hung"), {}},
        {QStringLiteral("Đặng"), QStringLiteral("  "), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchRanges(c.text, c.query), c.ranges)
            << c.text.toStdString() << " / " << c.query.toStdString();
    }
}

TEST(SearchText, WordPrefixRangesMarkWordsThatBeginWithATerm) {
    struct Case {
        QString text;
        QStringList terms;
        QList<Range> ranges;
    };
    const Case cases[] = {
        {QStringLiteral("Hợp đồng Đà Nẵng"), {"hop", "da"}, {{0, 3}, {9, 11}}},
        // Inside a word is not a word's beginning; after punctuation is.
        {QStringLiteral("hopdong hop_dong"), {"dong"}, {{12, 16}}},
        // Overlapping terms merge into one mark.
        {QStringLiteral("Nẵng"), {"na", "nang"}, {{0, 4}}},
        // A letter with separate accents before the match still joins it to the word.
        {QStringLiteral("Ân"), {"n"}, {}},
        {QStringLiteral("abc"), {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search_text::wordPrefixRanges(c.text, c.terms), c.ranges) << c.text.toStdString();
    }
}

TEST(SearchText, ContactMatchesOnAnyOfItsFields) {
    const QString department = QStringLiteral("Kế toán");
    const QString division = QStringLiteral("Miền Bắc");
    const QString email = QStringLiteral("lan.pham@example.com");
    const QString name = QStringLiteral("Phạm Thị Lan");
    for (const char* query : {"pham thi", "lan.pham@", "ke toan", "mien bac", ""}) {
        EXPECT_TRUE(contactMatches(QString::fromUtf8(query), department, division, email, name))
            << query;
    }
    EXPECT_FALSE(contactMatches(QStringLiteral("hanoi"), department, division, email, name));
}

// The fold of every unit is its lower case, with Vietnamese marks taken off: upper and lower
// forms fold alike, and a lower-case letter outside the marked Latin letters folds to itself.
TEST(SearchText, EveryUnitFoldsToItsLowerCase) {
    for (char32_t unit = 1; unit < 0x10000; ++unit) {
        // İ lower-cases to i and a combining dot: a case of its own above.
        if (QChar::isSurrogate(unit) || (unit >= 0x0300 && unit <= 0x036F) || unit == 0x0130)
            continue;
        const QString one{QChar(char16_t(unit))};
        const QString lower = one.toLower();
        ASSERT_EQ(foldForSearch(one), foldForSearch(lower)) << std::hex << unsigned(unit);
        if (lower == one && (unit < 0x00C0 || unit >= 0x1F00)) {
            ASSERT_EQ(foldForSearch(one), one) << std::hex << unsigned(unit);
        }
    }
    EXPECT_EQ(foldForSearch(QStringLiteral("Đặng VĂN Ấn")), QStringLiteral("dang van an"));
}

TEST(SearchText, FoldedContainsFindsTheQueryAnywhere) {
    struct Case {
        const char* text;
        const char* query;
        bool found;
    };
    const Case cases[] = {
        {"abc", "", true},
        {"abc", "abc", true},
        {"abc", "abcd", false},
        {"aab", "ab", true},
        {"xyz", "z", true},
        {"", "a", false},
        {"abab", "bab", true},
        {"aaab", "aab", true},
        {"abca", "ca", true},
        {"abc", "ac", false},
        {"nguyen van a", "van a", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(foldedContains(QString::fromLatin1(c.text), QString::fromLatin1(c.query)),
                  c.found)
            << c.text << " / " << c.query;
    }
}

}  // namespace
