#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <span>

// One fully-qualified emoji of Unicode's emoji-test.txt (generated at build time).
struct EmojiTableRow {
    const char32_t* codePoints;
    const char* name;   // English name, UTF-8
    const char* group;  // the file's group ("Smileys & Emotion", "Flags" ...)
};
extern const std::span<const EmojiTableRow> kEmojiTable;

// An emoji as the picker offers it.
struct EmojiEntry {
    QString emoji;
    QString name;
    // The five skin-tone variants (light to dark), or none when no tone can be chosen.
    QStringList tones;

    bool hasTones() const { return !tones.isEmpty(); }
    // The emoji in skin tone 1..5; the emoji itself for 0 or when it has no tones.
    QString withTone(int tone) const;
    friend bool operator==(const EmojiEntry&, const EmojiEntry&) = default;
};

// The picker's emoji set: categories in order, each with its emojis in Unicode's order.
class EmojiSet {
public:
    // Longer emojis are left out (they draw as several glyphs in many fonts)...
    static constexpr int kMaxLength = 10;
    // ... and longer ones with skin tones offer no tone choice.
    static constexpr int kMaxToneBaseLength = 8;

    // The set built from the generated table, made once.
    static const EmojiSet& standard();
    static EmojiSet fromTable(std::span<const EmojiTableRow> table);

    // Category keys in the picker's order: smileys, animals, food, activities, travel, objects,
    // symbols, flags.
    static const QStringList& categoryKeys();
    // The category of a group of emoji-test.txt; empty for groups left out (Component).
    static QString categoryOfGroup(const QString& group);

    QList<EmojiEntry> category(const QString& key) const { return m_categories.value(key); }
    // Emojis whose English name holds every word of the query (case-insensitive), in category
    // order; none for a blank query.
    QList<EmojiEntry> search(const QString& query) const;
    // The entry of an emoji or one of its tone variants; null when unknown.
    const EmojiEntry* find(const QString& emoji) const;

private:
    QHash<QString, QList<EmojiEntry>> m_categories;
    QHash<QString, QPair<QString, int>> m_index;  // emoji or variant → category and row
};
