#include "utils/emoji_data.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

const QStringList kToneNames{
    QStringLiteral("light skin tone"),  QStringLiteral("medium-light skin tone"),
    QStringLiteral("medium skin tone"), QStringLiteral("medium-dark skin tone"),
    QStringLiteral("dark skin tone"),
};

// A variant's base name and tone (1..5): "thumbs up: light skin tone" → ("thumbs up", 1),
// "man: medium skin tone, red hair" → ("man: red hair", 3). Tone 0 when the name is no single-
// tone variant (mixed tones belong to no one base).
QPair<QString, int> splitTone(const QString& name) {
    const qsizetype colon = name.indexOf(QLatin1String(": "));
    if (colon < 0) return {name, 0};
    const QStringList parts = name.mid(colon + 2).split(QLatin1String(", "));
    int tone = 0;
    QStringList rest;
    for (const QString& part : parts) {
        const int t = int(kToneNames.indexOf(part)) + 1;
        if (t == 0) {
            rest.append(part);
        } else if (tone != 0 && tone != t) {
            return {name, -1};
        } else {
            tone = t;
        }
    }
    if (tone == 0) return {name, 0};
    const QString base = name.left(colon);
    return {rest.isEmpty() ? base : base + QLatin1String(": ") + rest.join(QLatin1String(", ")),
            tone};
}

}  // namespace

QString EmojiEntry::withTone(int tone) const {
    return tone >= 1 && tone <= tones.size() ? tones.at(tone - 1) : emoji;
}

const QStringList& EmojiSet::categoryKeys() {
    static const QStringList keys{
        QStringLiteral("smileys"),    QStringLiteral("animals"), QStringLiteral("food"),
        QStringLiteral("activities"), QStringLiteral("travel"),  QStringLiteral("objects"),
        QStringLiteral("symbols"),    QStringLiteral("flags"),
    };
    return keys;
}

QString EmojiSet::categoryOfGroup(const QString& group) {
    static const QHash<QString, QString> map{
        {QStringLiteral("Smileys & Emotion"), QStringLiteral("smileys")},
        {QStringLiteral("People & Body"), QStringLiteral("smileys")},
        {QStringLiteral("Animals & Nature"), QStringLiteral("animals")},
        {QStringLiteral("Food & Drink"), QStringLiteral("food")},
        {QStringLiteral("Activities"), QStringLiteral("activities")},
        {QStringLiteral("Travel & Places"), QStringLiteral("travel")},
        {QStringLiteral("Objects"), QStringLiteral("objects")},
        {QStringLiteral("Symbols"), QStringLiteral("symbols")},
        {QStringLiteral("Flags"), QStringLiteral("flags")},
    };
    return map.value(group);
}

EmojiSet EmojiSet::fromTable(std::span<const EmojiTableRow> table) {
    struct Base {
        QString category;
        qsizetype row;
        QStringList tones = QStringList(5, QString());
    };
    EmojiSet set;
    QHash<QString, Base> byName;
    QList<QPair<QString, QString>> variants;  // text, name: attached once every base is known
    for (const EmojiTableRow& row : table) {
        const QString category = categoryOfGroup(QString::fromUtf8(row.group));
        if (category.isEmpty()) continue;
        const QString text = QString::fromUcs4(row.codePoints);
        const QString name = QString::fromUtf8(row.name);
        if (splitTone(name).second != 0) {
            variants.append({text, name});
            continue;
        }
        if (text.size() > kMaxLength) continue;
        QList<EmojiEntry>& list = set.m_categories[category];
        byName.insert(name, Base{category, list.size()});
        list.append(EmojiEntry{text, name, {}});
    }
    for (const auto& [text, name] : variants) {
        const auto [baseName, tone] = splitTone(name);
        const auto base = byName.find(baseName);
        if (tone <= 0 || base == byName.end() || text.size() > kMaxLength) continue;
        base->tones[tone - 1] = text;
    }
    for (const Base& base : std::as_const(byName)) {
        EmojiEntry& entry = set.m_categories[base.category][base.row];
        // A tone choice needs all five tones, on an emoji short enough to take them.
        if (entry.emoji.size() <= kMaxToneBaseLength && !base.tones.contains(QString()))
            entry.tones = base.tones;
    }
    for (auto it = set.m_categories.cbegin(); it != set.m_categories.cend(); ++it) {
        for (int i = 0; i < it->size(); ++i) {
            const EmojiEntry& entry = it->at(i);
            set.m_index.insert(entry.emoji, {it.key(), i});
            for (const QString& tone : entry.tones) set.m_index.insert(tone, {it.key(), i});
        }
    }
    return set;
}

const EmojiSet& EmojiSet::standard() {
    static const EmojiSet set = fromTable(kEmojiTable);
    return set;
}

QList<EmojiEntry> EmojiSet::search(const QString& query) const {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = query.toLower().split(blanks, Qt::SkipEmptyParts);
    QList<EmojiEntry> out;
    if (words.isEmpty()) return out;
    for (const QString& key : categoryKeys()) {
        for (const EmojiEntry& entry : m_categories.value(key)) {
            const bool all = std::all_of(words.cbegin(), words.cend(), [&](const QString& w) {
                return entry.name.contains(w, Qt::CaseInsensitive);
            });
            if (all) out.append(entry);
        }
    }
    return out;
}

const EmojiEntry* EmojiSet::find(const QString& emoji) const {
    const auto at = m_index.constFind(emoji);
    if (at == m_index.cend()) return nullptr;
    const auto list = m_categories.constFind(at->first);
    return &(*list)[at->second];
}
