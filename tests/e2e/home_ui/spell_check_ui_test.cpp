// The composer's spell check in the real window: a misspelt Vietnamese word is underlined, a
// suggestion from the field's menu replaces it, and a word added to the user's dictionary stays
// correct after the client starts again.
#include "app/spell_checker.h"
#include "open_chat_fixture.h"

namespace {

class SpellCheckUi : public OpenChatUi {
protected:
    // The data folder outlives a start, as the user's is.
    ClientAppOptions clientOptions() override {
        ClientAppOptions options = HomeUi::clientOptions();
        options.config.dataFolder = data.path();
        options.makeSecureStore = [] { return std::make_unique<MemorySecureStore>(); };
        options.makePreferences = [] { return std::make_unique<MemoryPreferences>(); };
        return options;
    }
    void SetUp() override {
        if (!QFile::exists("/usr/share/hunspell/vi_VN.dic"))
            GTEST_SKIP() << "hunspell-vi is not installed (scripts/setup installs it)";
        OpenChatUi::SetUp();
        if (HasFatalFailure()) return;
        prepare();
    }
    void prepare() {
        input = find("composerInput");
        ASSERT_TRUE(input);
        spell = below(input, "composerSpell");
        ASSERT_TRUE(spell);
        highlighter = spell->property("highlighter").value<QObject*>();
        menu = spell->property("menu").value<QObject*>();
        ASSERT_TRUE(highlighter && menu);
        input->forceActiveFocus();
    }
    QStringList underlined() const {
        QVariantList words;
        QMetaObject::invokeMethod(highlighter, "underlinedWords",
                                  Q_RETURN_ARG(QVariantList, words));
        QStringList out;
        for (const QVariant& w : words) out << w.toMap().value("word").toString();
        return out;
    }
    QString text() const { return input->property("text").toString(); }
    bool menuOpen() const { return menu->property("opened").toBool(); }
    // Where the character at `position` is drawn, in the window.
    QPoint pointOf(int position) const {
        QRectF r;
        QMetaObject::invokeMethod(input, "positionToRectangle", Q_RETURN_ARG(QRectF, r),
                                  Q_ARG(int, position));
        return input->mapToScene(r.center() + QPointF(3, 0)).toPoint();
    }

    QTemporaryDir data;
    QQuickItem* input = nullptr;
    QQuickItem* spell = nullptr;
    QObject* highlighter = nullptr;
    QObject* menu = nullptr;
};

TEST_F(SpellCheckUi, AMisspeltWordIsUnderlinedReplacedFromTheMenuAndAnAddedWordStaysCorrect) {
    // An open chat with the empty composer focused has not read the dictionaries (megabytes).
    EXPECT_FALSE(client->context()->spellChecker()->loadStarted());
    // Typed with the older tone placement (họp, nhé are fine either way); only "nguòi" is wrong.
    input->setProperty("text", QStringLiteral("Chào anh, mai họp với nguòi bên hòa giải nhé"));
    ASSERT_TRUE(waitUntil([&] { return !underlined().isEmpty(); }));
    EXPECT_EQ(underlined(), QStringList{QStringLiteral("nguòi")});
    shoot("spell_underline.png");

    // From the keyboard: the cursor in the word, Shift+F10, down to "người" and Enter.
    input->setProperty("cursorPosition", int(text().indexOf(QStringLiteral("nguòi")) + 2));
    QTest::keyClick(window, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return menuOpen(); }));
    QQuickItem* first = named(QStringLiteral("Thay bằng người"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(named(QStringLiteral("Thêm “nguòi” vào từ điển")));
    EXPECT_TRUE(named(QStringLiteral("Chọn tất cả")));
    shoot("spell_menu.png");
    QStringList suggestions;
    QMetaObject::invokeMethod(highlighter, "suggestions", Q_RETURN_ARG(QStringList, suggestions),
                              Q_ARG(QString, QStringLiteral("nguòi")));
    for (qsizetype i = 0; i < suggestions.indexOf(QStringLiteral("người")); ++i)
        QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !menuOpen(); }));
    EXPECT_EQ(text(), QStringLiteral("Chào anh, mai họp với người bên hòa giải nhé"));
    EXPECT_TRUE(waitUntil([&] { return underlined().isEmpty(); }));
    EXPECT_TRUE(input->hasActiveFocus());
    // The replacement went through the composer like typing does.
    EXPECT_EQ(chat()->messageText(), text());

    // With the pointer: a secondary click on the word, then "Thêm vào từ điển".
    input->setProperty("text", QStringLiteral("Gửi Korvixa bản kế hoạch"));
    ASSERT_TRUE(waitUntil([&] { return underlined() == QStringList{"Korvixa"}; }));
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, pointOf(5));
    ASSERT_TRUE(waitUntil([&] { return menuOpen(); }));
    QQuickItem* add = named(QStringLiteral("Thêm “Korvixa” vào từ điển"));
    ASSERT_TRUE(add);
    click(add);
    ASSERT_TRUE(waitUntil([&] { return underlined().isEmpty(); }));
    EXPECT_EQ(text(), QStringLiteral("Gửi Korvixa bản kế hoạch"));
    // The Menu key opens it too, and Escape closes it with the field still focused.
    QTest::keyClick(window, Qt::Key_Menu);
    ASSERT_TRUE(waitUntil([&] { return menuOpen(); }));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !menuOpen(); }));
    EXPECT_TRUE(waitUntil([&] { return input->hasActiveFocus(); }));

    // The next start reads the user's words back: only the other misspelt word is marked.
    input->setProperty("text", QString());
    client->context()->spellChecker()->userDictionary().waitForDisk();
    startSignedIn();
    ASSERT_FALSE(HasFatalFailure());
    window->resize(1280, 800);
    client->context()->viewModels()->find<SelectedConversationVM>()->set(conversationId);
    ASSERT_TRUE(waitUntil([&] { return find("composerInput") != nullptr; }));
    prepare();
    ASSERT_FALSE(HasFatalFailure());
    input->setProperty("text", QStringLiteral("Korvixa gửi lúc chín giờ cho nguòi ấy"));
    ASSERT_TRUE(waitUntil([&] { return !underlined().isEmpty(); }));
    EXPECT_EQ(underlined(), QStringList{QStringLiteral("nguòi")});
}

}  // namespace
