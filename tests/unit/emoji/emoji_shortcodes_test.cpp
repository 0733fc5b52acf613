#include "utils/emoji_shortcodes.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>
#include <QStringList>

namespace {

struct Typed {
    QString text;
    int cursor;
};

// The text with "|" marking the cursor.
Typed typed(const QString& marked) {
    return {QString(marked).remove(QLatin1Char('|')), int(marked.indexOf(QLatin1Char('|')))};
}

std::optional<ShortcodeReplacement> apply(const QString& marked, bool composing = false) {
    const Typed t = typed(marked);
    return replaceEmojiShortcode(t.text, t.cursor, composing);
}

}  // namespace

TEST(EmojiShortcodes, EveryShortcodeAfterAWordAndBeforeASpaceBecomesItsEmoji) {
    const QList<QPair<QString, QString>> table{
        {QStringLiteral(":)"), QStringLiteral("\U0001F60A")},
        {QStringLiteral(":d"), QStringLiteral("\U0001F604")},
        {QStringLiteral(":("), QStringLiteral("\U0001F622")},
        {QStringLiteral(":p"), QStringLiteral("\U0001F61B")},
        {QStringLiteral(";)"), QStringLiteral("\U0001F609")},
        {QStringLiteral(":/"), QStringLiteral("\U0001F615")},
        {QStringLiteral(":o"), QStringLiteral("\U0001F62E")},
        {QStringLiteral(":-o"), QStringLiteral("\U0001F62E")},
        {QStringLiteral("b)"), QStringLiteral("\U0001F60E")},
        {QStringLiteral(":|"), QStringLiteral("\U0001F610")},
        {QStringLiteral(">:("), QStringLiteral("\U0001F620")},
        {QStringLiteral("<3"), QStringLiteral("\u2764")},
        {QStringLiteral(":*"), QStringLiteral("\U0001F618")},
        {QStringLiteral("o:)"), QStringLiteral("\U0001F607")},
        {QStringLiteral("xd"), QStringLiteral("\U0001F606")},
        {QStringLiteral(":+1:"), QStringLiteral("\U0001F44D")},
        {QStringLiteral(":-1:"), QStringLiteral("\U0001F44E")},
    };
    for (const auto& [code, emoji] : table) {
        for (const QString& form : QStringList{code, code.toUpper()}) {
            SCOPED_TRACE(form.toStdString());
            const QString text = QStringLiteral("chào ") + form + QLatin1Char(' ');
            const auto out = replaceEmojiShortcode(text, int(text.size()), false);
            ASSERT_TRUE(out.has_value());
            const QString expected = QStringLiteral("chào ") + emoji + QLatin1Char(' ');
            EXPECT_EQ(out->text, expected);
            EXPECT_EQ(out->cursor, expected.size());
        }
    }
    // The heart carries no variation selector.
    EXPECT_EQ(replaceEmojiShortcode(QStringLiteral("<3 "), 3, false)->text,
              QStringLiteral("\u2764 "));
}

TEST(EmojiShortcodes, ReplacesOnlyAWholeWordJustFollowedByASpace) {
    const QList<QPair<QString, QString>> cases{
        // The shortcode at the very start, and after a line break.
        {QStringLiteral(":d |"), QStringLiteral("\U0001F604 |")},
        {QStringLiteral("hi\n:D |"), QStringLiteral("hi\n\U0001F604 |")},
        // Text after the cursor stays as it was.
        {QStringLiteral("a :) |world"), QStringLiteral("a \U0001F60A |world")},
        {QStringLiteral("a XD |  b"), QStringLiteral("a \U0001F606 |  b")},
    };
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before.toStdString());
        const auto out = apply(before);
        ASSERT_TRUE(out.has_value());
        const Typed expected = typed(after);
        EXPECT_EQ(out->text, expected.text);
        EXPECT_EQ(out->cursor, expected.cursor);
    }
}

TEST(EmojiShortcodes, LeavesTextWithoutACompleteShortcodeAlone) {
    const QStringList untouched{
        QStringLiteral("hi :d|"),    // no space yet
        QStringLiteral("ab:d |"),    // inside a word
        QStringLiteral("hi :d  |"),  // the word before the last space is empty
        QStringLiteral("hi :dd |"),  // not in the table
        QStringLiteral(" |"),        // cursor not beyond position 1
        QStringLiteral("|:d "),      // cursor at the start
        QStringLiteral("hi :d| x"),  // the character before the cursor is no space
        QStringLiteral("hi :d\t|"),  // a tab is not the space that ends a shortcode
        QStringLiteral(""),
    };
    for (const QString& marked : untouched) {
        SCOPED_TRACE(marked.toStdString());
        const Typed t = marked.isEmpty() ? Typed{QString(), 0} : typed(marked);
        EXPECT_FALSE(replaceEmojiShortcode(t.text, t.cursor, false).has_value());
    }
    // Out-of-range cursors are refused, not read past the text.
    EXPECT_FALSE(replaceEmojiShortcode(QStringLiteral(":d "), 7, false).has_value());
    EXPECT_FALSE(replaceEmojiShortcode(QStringLiteral(":d "), -1, false).has_value());
}

TEST(EmojiShortcodes, NothingIsReplacedWhileAnInputMethodIsComposing) {
    EXPECT_FALSE(apply(QStringLiteral("hi :d |"), true).has_value());
    EXPECT_TRUE(apply(QStringLiteral("hi :d |"), false).has_value());
}
