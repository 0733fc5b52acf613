#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "services/user_dictionary.h"

class Hunspell;

// The composers' spell check: Vietnamese from the system's Hunspell dictionary, English as the
// second language, and the user's own words. The dictionaries are read in the background when a
// field first holds text or opens its menu; until then, and when the Vietnamese one
// is missing, every word counts as correct.
class SpellChecker : public QObject {
    Q_OBJECT

public:
    enum class State { Loading, Ready, Missing };

    static constexpr int kMaxSuggestions = 6;
    // No Vietnamese syllable is longer ("nghiêng"); the Vietnamese dictionary's suggestions for
    // a longer run of letters take long and find nothing.
    static constexpr int kMaxSyllableLength = 7;
    // Suggestions are looked for only up to this length (the English ones take longer with it).
    static constexpr int kMaxSuggestedLength = 24;
    static inline const QString kMissingText =
        QStringLiteral("Chưa có từ điển chính tả tiếng Việt trên máy (gói hunspell-vi)");

    // `dictionaryFolders` are searched in order for vi_VN and en_US (.aff and .dic);
    // `userFolder` holds the users' word lists.
    SpellChecker(QStringList dictionaryFolders, QString userFolder, QObject* parent = nullptr);
    ~SpellChecker() override;

    // The application's, while it lives.
    static SpellChecker* instance();
    // The system's folders, or KORVI_HUNSPELL_DIR alone when it is set.
    static QStringList systemFolders();

    // Reads the dictionaries on a worker, once: the first field in use asks for them, so the
    // start of the client does not share its cores with them, and a chat only read never
    // holds them.
    void load();
    State state() const { return m_state; }
    bool isCorrect(const QString& word) const;
    // Vietnamese first, then English for a word of plain Latin letters.
    QStringList suggestions(const QString& word) const;
    bool addWord(const QString& word);
    UserDictionary& userDictionary() { return m_user; }
    // For tests: waits for the dictionaries; whether anything asked for them yet.
    void waitUntilLoaded();
    bool loadStarted() const { return m_loadStarted; }

Q_SIGNALS:
    // The dictionaries were read or the user's words changed: marks must be checked again.
    void wordsChanged();
    void stateChanged();

private:
    struct Dictionary;
    struct Loaded;
    void takeLoaded(std::shared_ptr<Loaded> loaded);
    static std::unique_ptr<Dictionary> open(const QStringList& folders, const QString& name);
    static bool spell(const Dictionary& d, const QString& word);
    static QStringList suggest(const Dictionary& d, const QString& word);

    QStringList m_folders;
    bool m_loadStarted = false;
    State m_state = State::Loading;
    std::unique_ptr<Dictionary> m_vi;
    std::unique_ptr<Dictionary> m_en;
    UserDictionary m_user;
    mutable QHash<QString, bool> m_known;
};
