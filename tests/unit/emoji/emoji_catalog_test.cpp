/*
 * Checks the per-user list of recent emojis, the shortcode result handed to QML and the grid model
 * that shows recents, a category or search results. The catalog tests keep one preferences object
 * while the session's identity changes and a second catalog is created, which shows what is stored
 * and for whom. The grid test is one sequence: each setter acts on the state left by the one
 * before, so its steps cannot be reordered freely.
 */
#include "app/emoji_catalog.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "services/session.h"
#include "utils/emoji_data.h"

namespace {

// Reads through the model's role rather than the emoji data, so a chosen tone is included in the
// result.
QStringList shown(const EmojiGridModel& model) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i), EmojiGridModel::EmojiRole).toString();
    return out;
}

const QString kThumbs = QStringLiteral("\U0001F44D");

}  // namespace

TEST(EmojiCatalog, RecentsAreNewestFirstUniqueAtMost28AndKeptPerUser) {
    MemoryPreferences prefs;
    MemorySecureStore secure;
    AppSession session(secure, prefs);
    session.setIdentity(QStringLiteral("u1"), QStringLiteral("Lan"), QString());
    EmojiCatalog catalog(&prefs, &session);
    QSignalSpy changed(&catalog, &EmojiCatalog::recentsChanged);

    // Thirty different emojis, two more than the list may hold, so the oldest must drop out.
    const QStringList smileys = [] {
        QStringList out;
        for (const EmojiEntry& e : EmojiSet::standard().category(QStringLiteral("smileys")))
            out << e.emoji;
        return out.mid(0, 30);
    }();
    for (const QString& e : smileys) catalog.addRecent(e);
    catalog.addRecent(smileys[5]);  // again: moves to the front, no repeat
    ASSERT_EQ(catalog.recents().size(), EmojiCatalog::kMaxRecents);
    EXPECT_EQ(catalog.recents().first(), smileys[5]);
    // smileys[29] was added last in the loop and led the list until smileys[5] was moved ahead of
    // it.
    EXPECT_EQ(catalog.recents().at(1), smileys[29]);
    EXPECT_EQ(catalog.recents().count(smileys[5]), 1);
    EXPECT_FALSE(catalog.recents().contains(smileys[0]));  // the oldest fell out
    // 30 additions and the repeat each signal once; the repeat counts because it changes the
    // order.
    EXPECT_EQ(changed.size(), 31);

    // A second catalog (the next start) reads them back; another user has their own.
    EXPECT_EQ(EmojiCatalog(&prefs, &session).recents(), catalog.recents());
    // The identity changes under a living catalog, which must follow it without being created
    // again.
    session.setIdentity(QStringLiteral("u2"), QStringLiteral("Minh"), QString());
    EXPECT_TRUE(catalog.recents().isEmpty());
    catalog.addRecent(kThumbs);
    session.setIdentity(QStringLiteral("u1"), QStringLiteral("Lan"), QString());
    EXPECT_EQ(catalog.recents().first(), smileys[5]);
    EXPECT_TRUE(prefs.values.contains(QStringLiteral("recentEmojis.u2")));
}

TEST(EmojiCatalog, ShortcodesReachQmlAsTextAndCursorOrNull) {
    // Shortcodes need neither preferences nor a session, so both may be null here.
    EmojiCatalog catalog(nullptr, nullptr);
    const QVariantMap out =
        catalog.replaceEmojiShortcode(QStringLiteral("ok :D x"), 6, false).toMap();
    EXPECT_EQ(out.value(QStringLiteral("text")).toString(), QStringLiteral("ok \U0001F604 x"));
    // The two characters of ":D" become one surrogate pair, also two UTF-16 units, so the cursor
    // stays at 6.
    EXPECT_EQ(out.value(QStringLiteral("cursor")).toInt(), 6);
    EXPECT_TRUE(catalog.replaceEmojiShortcode(QStringLiteral("ok :D "), 6, true).isNull());
}

TEST(EmojiGridModel, ShowsACategoryASearchOrTheRecentsInTheChosenTone) {
    EmojiGridModel model;
    QAbstractItemModelTester tester(&model);
    EXPECT_EQ(model.rowCount(), 0);  // opens on the recents, none yet

    // The third entry repeats the first and is dropped, while the toned thumb counts as an emoji
    // of its own.
    model.setRecents({kThumbs, QStringLiteral("\U0001F44D\U0001F3FD"), kThumbs});
    EXPECT_EQ(shown(model), (QStringList{kThumbs, QStringLiteral("\U0001F44D\U0001F3FD")}));

    model.setCategory(QStringLiteral("smileys"));
    const int smileys = model.rowCount();
    EXPECT_EQ(smileys, EmojiSet::standard().category(QStringLiteral("smileys")).size());
    // Looked up before the tone is set and used again afterwards, which works because a tone
    // change keeps the row order.
    const int thumbsRow = int(shown(model).indexOf(kThumbs));
    ASSERT_GE(thumbsRow, 0);
    EXPECT_TRUE(model.data(model.index(thumbsRow), EmojiGridModel::ToneableRole).toBool());

    // A tone changes rows in place: the grid keeps its scroll position.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
    model.setSkinTone(5);
    EXPECT_EQ(removed.size(), 0);
    EXPECT_GT(dataChanged.size(), 0);
    EXPECT_EQ(model.rowCount(), smileys);
    EXPECT_EQ(shown(model).at(thumbsRow), QStringLiteral("\U0001F44D\U0001F3FF"));
    EXPECT_EQ(shown(model).first(), QStringLiteral("\U0001F600"));  // no tones: unchanged

    // A query searches every category, in the tone too; clearing it goes back.
    model.setQuery(QStringLiteral("thumbs up"));
    EXPECT_EQ(shown(model), QStringList{QStringLiteral("\U0001F44D\U0001F3FF")});
    EXPECT_EQ(model.data(model.index(0), EmojiGridModel::NameRole).toString(),
              QStringLiteral("thumbs up"));
    // A query of blanks counts as no query, so the smileys category comes back.
    model.setQuery(QStringLiteral(" "));
    EXPECT_EQ(model.rowCount(), smileys);
}
