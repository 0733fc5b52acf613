/*
 * Checks how a table of emoji rows becomes categories, tone choices and searchable names. Small
 * handmade tables test the rules of fromTable one by one, and the standard set is then checked
 * against the same rules as a whole. The resulting set is read in three ways: category lists the
 * base emojis in table order, find leads from an emoji or its toned form to the base entry, and
 * search matches names.
 */
#include "utils/emoji_data.h"

#include <gtest/gtest.h>

namespace {

// Reads up to the terminating zero. A code point above U+FFFF becomes a surrogate pair, so the
// thumbs up sign has size 2, and the length limits count these units.
QString text(const char32_t* points) {
    return QString::fromUcs4(points);
}

QStringList texts(const QList<EmojiEntry>& entries) {
    QStringList out;
    for (const EmojiEntry& e : entries) out << e.emoji;
    return out;
}

}  // namespace

TEST(EmojiData, BuildsCategoriesAndAttachesSingleToneVariantsToTheirBase) {
    // Shaped like emoji-test.txt's rows: variants follow their base, mixed tones exist,
    // components and over-long sequences occur.
    const EmojiTableRow rows[] = {
        {U"\x1F600", "grinning face", "Smileys & Emotion"},
        {U"\x1F44D", "thumbs up", "People & Body"},
        {U"\x1F44D\x1F3FB", "thumbs up: light skin tone", "People & Body"},
        {U"\x1F44D\x1F3FC", "thumbs up: medium-light skin tone", "People & Body"},
        {U"\x1F44D\x1F3FD", "thumbs up: medium skin tone", "People & Body"},
        {U"\x1F44D\x1F3FE", "thumbs up: medium-dark skin tone", "People & Body"},
        {U"\x1F44D\x1F3FF", "thumbs up: dark skin tone", "People & Body"},
        // A base with only some tones offers none.
        {U"\x1F44B", "waving hand", "People & Body"},
        {U"\x1F44B\x1F3FB", "waving hand: light skin tone", "People & Body"},
        // Hair styles are emojis of their own; their toned forms attach to them.
        {U"\x1F468\x200D\x1F9B0", "man: red hair", "People & Body"},
        {U"\x1F468\x1F3FB\x200D\x1F9B0", "man: light skin tone, red hair", "People & Body"},
        {U"\x1F468\x1F3FC\x200D\x1F9B0", "man: medium-light skin tone, red hair", "People & Body"},
        {U"\x1F468\x1F3FD\x200D\x1F9B0", "man: medium skin tone, red hair", "People & Body"},
        {U"\x1F468\x1F3FE\x200D\x1F9B0", "man: medium-dark skin tone, red hair", "People & Body"},
        {U"\x1F468\x1F3FF\x200D\x1F9B0", "man: dark skin tone, red hair", "People & Body"},
        // Mixed tones belong to no base and are not shown on their own.
        {U"\x1F9D1\x1F3FB\x200D\x1F91D\x200D\x1F9D1\x1F3FC",
         "people holding hands: light skin tone, medium-light skin tone", "People & Body"},
        {U"\x1F3FB", "light skin tone", "Component"},
        // 11 UTF-16 code units: left out.
        {U"\x1F469\x200D\x2764\xFE0F\x200D\x1F48B\x200D\x1F468", "kiss: woman, man",
         "People & Body"},
        {U"\x1F436", "dog face", "Animals & Nature"},
        {U"\x1F1FB\x1F1F3", "flag: Vietnam", "Flags"},
    };
    const EmojiSet set = EmojiSet::fromTable(rows);

    const QString man = text(U"\x1F468\x200D\x1F9B0");
    // Smileys and people share this category, in table order. The waving hand is listed although
    // its tones are incomplete; the mixed-tone pair, the component and the long kiss are not.
    EXPECT_EQ(texts(set.category(QStringLiteral("smileys"))),
              (QStringList{text(U"\x1F600"), text(U"\x1F44D"), text(U"\x1F44B"), man}));
    EXPECT_EQ(texts(set.category(QStringLiteral("animals"))), QStringList{text(U"\x1F436")});
    EXPECT_EQ(texts(set.category(QStringLiteral("flags"))), QStringList{text(U"\x1F1FB\x1F1F3")});

    const EmojiEntry* thumbs = set.find(text(U"\x1F44D"));
    ASSERT_NE(thumbs, nullptr);
    EXPECT_EQ(thumbs->tones.size(), 5);
    // Tone 0 is the base itself and 1 to 5 run from light to dark, so 3 gives the medium modifier
    // U+1F3FD.
    EXPECT_EQ(thumbs->withTone(0), text(U"\x1F44D"));
    EXPECT_EQ(thumbs->withTone(3), text(U"\x1F44D\x1F3FD"));
    // A variant leads back to its base (recents may hold toned emojis).
    EXPECT_EQ(set.find(text(U"\x1F44D\x1F3FF")), thumbs);
    // The modifier sits before the joiner here, not at the end, so cutting off the last code point
    // would not find the base.
    EXPECT_EQ(set.find(text(U"\x1F468\x1F3FE\x200D\x1F9B0"))->emoji, man);

    EXPECT_FALSE(set.find(text(U"\x1F44B"))->hasTones());
    // Asking for a tone that is not offered gives the base back, so callers need not check
    // hasTones first.
    EXPECT_EQ(set.find(text(U"\x1F44B"))->withTone(2), text(U"\x1F44B"));
    EXPECT_EQ(set.find(text(U"\x1F3FB")), nullptr);
}

TEST(EmojiData, LengthRulesDropLongEmojisAndToneChoicesOfLongBases) {
    // A 9-unit base with 11-unit variants: kept, but without a tone choice.
    const EmojiTableRow rows[] = {
        {U"\x1F9D1\x200D\x1F91D\x200D\x1F9D1", "people holding hands", "People & Body"},
        {U"\x1F9D1\x1F3FB\x200D\x1F91D\x200D\x1F9D1\x1F3FB",
         "people holding hands: light skin tone", "People & Body"},
        {U"\x1F9D1\x1F3FC\x200D\x1F91D\x200D\x1F9D1\x1F3FC",
         "people holding hands: medium-light skin tone", "People & Body"},
        {U"\x1F9D1\x1F3FD\x200D\x1F91D\x200D\x1F9D1\x1F3FD",
         "people holding hands: medium skin tone", "People & Body"},
        {U"\x1F9D1\x1F3FE\x200D\x1F91D\x200D\x1F9D1\x1F3FE",
         "people holding hands: medium-dark skin tone", "People & Body"},
        {U"\x1F9D1\x1F3FF\x200D\x1F91D\x200D\x1F9D1\x1F3FF", "people holding hands: dark skin tone",
         "People & Body"},
    };
    const EmojiSet set = EmojiSet::fromTable(rows);
    const QList<EmojiEntry> smileys = set.category(QStringLiteral("smileys"));
    // One entry means the five variants are not listed as emojis of their own, even though their
    // base offers no tones.
    ASSERT_EQ(smileys.size(), 1);
    // Three surrogate pairs and two joiners make 3 × 2 + 2 = 8 units. Each variant adds two
    // modifiers of 2 units and reaches 12.
    EXPECT_EQ(smileys[0].emoji.size(), 8);
    EXPECT_FALSE(smileys[0].hasTones());
}

TEST(EmojiData, TheGeneratedSetFollowsTheRules) {
    const EmojiSet& set = EmojiSet::standard();
    int toned = 0;
    for (const QString& key : EmojiSet::categoryKeys()) {
        // Names the category in every failure reported inside the loop body.
        SCOPED_TRACE(key.toStdString());
        const QList<EmojiEntry> entries = set.category(key);
        EXPECT_GT(entries.size(), 20);
        for (const EmojiEntry& e : entries) {
            ASSERT_LE(e.emoji.size(), EmojiSet::kMaxLength) << e.name.toStdString();
            // A listed name with these words would be a variant that was not attached to its base.
            ASSERT_FALSE(e.name.contains(QLatin1String("skin tone"))) << e.name.toStdString();
            // The stricter limit for bases below applies only to emojis that offer tones; the
            // others just have to fit kMaxLength.
            if (!e.hasTones()) continue;
            ++toned;
            ASSERT_LE(e.emoji.size(), EmojiSet::kMaxToneBaseLength) << e.name.toStdString();
            for (const QString& t : e.tones) ASSERT_LE(t.size(), EmojiSet::kMaxLength);
        }
    }
    // Without this count the tone checks above would also pass if no emoji had tones at all.
    EXPECT_GT(toned, 100);
    // The file's first emoji opens the smileys; people are smileys too; keycaps survive.
    EXPECT_EQ(set.category(QStringLiteral("smileys")).first().emoji, QStringLiteral("\U0001F600"));
    EXPECT_NE(set.find(QStringLiteral("\U0001F44D\U0001F3FD")), nullptr);
    // A keycap starts with a plain ASCII character, followed by a variation selector and the
    // enclosing keycap mark.
    EXPECT_NE(set.find(QStringLiteral("*\uFE0F\u20E3")), nullptr);
}

TEST(EmojiData, SearchFindsEveryWordOfTheQueryInTheEnglishName) {
    const EmojiSet& set = EmojiSet::standard();
    const auto names = [&](const QString& q) {
        QStringList out;
        for (const EmojiEntry& e : set.search(q)) out << e.name;
        return out;
    };
    // The whole list is compared, so this also fixes the order of the results and rules out
    // further matches.
    EXPECT_EQ(names(QStringLiteral("thumbs")),
              (QStringList{QStringLiteral("thumbs up"), QStringLiteral("thumbs down")}));
    // Case and extra spaces do not matter, and both words must match, which leaves out "thumbs
    // down".
    EXPECT_EQ(names(QStringLiteral("  THUMBS   Up ")), QStringList{QStringLiteral("thumbs up")});
    // Parts of words, in any order.
    EXPECT_TRUE(
        names(QStringLiteral("eyes grin")).contains(QStringLiteral("grinning face with big eyes")));
    EXPECT_EQ(names(QStringLiteral("vietnam")), QStringList{QStringLiteral("flag: Vietnam")});
    // A blank query has no word that could fail to match, yet it must find nothing rather than
    // everything.
    EXPECT_TRUE(names(QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(names(QStringLiteral("zzzz")).isEmpty());
}
