// The spell check's words and verdicts with the system's dictionaries (hunspell-vi,
// hunspell-en-us), and the user's own words on disk.
#include "app/spell_checker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "services/spell_words.h"
#include "services/user_dictionary.h"

namespace {

QStringList texts(const QList<SpellWord>& words) {
    QStringList out;
    for (const SpellWord& w : words) out << w.text;
    return out;
}

TEST(SpellWords, WordsAreLettersAndLinksNumbersAndCodesAreLeftAlone) {
    const struct {
        QString line;
        QStringList words;
    } cases[] = {
        {"Chào anh, mai họp nhé!", {"Chào", "anh", "mai", "họp", "nhé"}},
        {"don't   stop", {"don't", "stop"}},
        {"xem https://korvi.vn/a?b=1 và lan@korvi.vn", {"xem", "và"}},
        {"phòng 302, #chung @minh :smile: file_name www.korvi.vn", {"phòng"}},
        {"HTML và PDF, a b", {"và"}},  // abbreviations and single letters
        {"(tôi)—“bạn”", {"tôi", "bạn"}},
        {"😀 vui", {"vui"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts(spellWords(c.line)), c.words) << c.line.toStdString();

    // A decomposed word keeps its place in the line and is checked composed.
    const QString decomposed = QString("ti") + QChar(0x0065) + QChar(0x0302) + QChar(0x0301) +
                               QString("ng Vi") + QChar(0x0065) + QChar(0x0323) + QChar(0x0302) +
                               QString("t");
    const QList<SpellWord> words = spellWords(decomposed);
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words[0], (SpellWord{0, 7, QStringLiteral("tiếng")}));
    EXPECT_EQ(words[1], (SpellWord{8, 6, QStringLiteral("Việt")}));
}

TEST(SpellWords, TheToneMarkMovesBetweenTheVowels) {
    EXPECT_TRUE(toneVariants("hòa").contains("hoà"));
    EXPECT_TRUE(toneVariants("thủy").contains("thuỷ"));
    EXPECT_TRUE(toneVariants("hoà").contains("hòa"));
    EXPECT_TRUE(toneVariants("nguyễn").contains("nguyến") == false);
    EXPECT_TRUE(toneVariants("anh").isEmpty());  // no tone mark
}

class SystemDictionaries : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists("/usr/share/hunspell/vi_VN.dic"))
            GTEST_SKIP() << "hunspell-vi is not installed (scripts/setup installs it)";
        checker = std::make_unique<SpellChecker>(QStringList{"/usr/share/hunspell"}, data.path());
        checker->waitUntilLoaded();
        ASSERT_EQ(checker->state(), SpellChecker::State::Ready);
    }
    QTemporaryDir data;
    std::unique_ptr<SpellChecker> checker;
};

TEST_F(SystemDictionaries, VietnameseAndEnglishPassAndMisspeltWordsGetSuggestions) {
    for (const char* word : {"chào", "Chào", "người", "Nguyễn", "hoà", "hòa", "thủy", "thuỷ",
                             "meeting", "deadline", "Monday"})
        EXPECT_TRUE(checker->isCorrect(QString::fromUtf8(word))) << word;
    for (const char* word : {"nguòi", "chàoo", "meetting", "hôm-nay-x"}) {
        EXPECT_FALSE(checker->isCorrect(QString::fromUtf8(word))) << word;
    }
    // Decomposed input is the same word.
    EXPECT_TRUE(checker->isCorrect(QString("ng") + "u" + QChar(0x031B) + "o" + QChar(0x031B) +
                                   QChar(0x0300) + "i"));
    EXPECT_TRUE(checker->suggestions("nguòi").contains("người"));
    EXPECT_TRUE(checker->suggestions("meetting").contains("meeting"));
}

TEST_F(SystemDictionaries, AddedWordsAreTheUsersOwnAndStayOnDisk) {
    checker->userDictionary().setUser("user-1");
    checker->userDictionary().waitForDisk();
    EXPECT_FALSE(checker->isCorrect("Korvi"));
    EXPECT_TRUE(checker->addWord("korvi"));
    EXPECT_TRUE(checker->isCorrect("Korvi"));  // an added lower-case word accepts capitals
    EXPECT_FALSE(checker->addWord("hai từ"));
    EXPECT_FALSE(checker->addWord(""));

    checker->userDictionary().setUser("user-2");
    EXPECT_FALSE(checker->isCorrect("korvi"));  // another user's words are not this one's

    // The file holds the word; another start reads it back for the same user.
    checker->userDictionary().waitForDisk();
    const QString file = UserDictionary::fileFor(data.path(), "user-1");
    EXPECT_TRUE(file.startsWith(data.path() + "/dictionaries/"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "korvi\n");
    UserDictionary again(data.path());
    again.setUser("user-1");
    again.waitForDisk();
    EXPECT_TRUE(again.contains("korvi"));
}

TEST(UserDictionaryFiles, AnyIdStaysInTheFolderAndStoredListsAreReadLeniently) {
    for (const char* id : {"../../etc/passwd", "a/b\\c", "", "con"}) {
        const QString file = UserDictionary::fileFor("/data", id);
        EXPECT_EQ(QFileInfo(file).absolutePath(), "/data/dictionaries") << id;
    }
    EXPECT_EQ(UserDictionary::parse("korvi\r\n\n  Minh \nhai từ\nkorvi\n" + QByteArray(200, 'x') +
                                    "\n\xff\xfe"),
              (QStringList{"korvi", "Minh", QString(QChar(0xFFFD)) + QChar(0xFFFD)}));
}

TEST(SpellCheckerMissing, WithoutTheVietnameseDictionaryNothingIsMarked) {
    QTemporaryDir empty;
    SpellChecker checker({empty.path()}, empty.path());
    checker.waitUntilLoaded();
    EXPECT_EQ(checker.state(), SpellChecker::State::Missing);
    EXPECT_TRUE(checker.isCorrect("nguòi"));
    EXPECT_TRUE(checker.suggestions("nguòi").isEmpty());
}

}  // namespace
