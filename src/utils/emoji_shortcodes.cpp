#include "utils/emoji_shortcodes.h"

#include <QHash>

namespace {

const QHash<QString, QString>& shortcodeTable() {
    static const QHash<QString, QString> table{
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
        // The plain heart, without the emoji variation selector.
        {QStringLiteral("<3"), QStringLiteral("\u2764")},
        {QStringLiteral(":*"), QStringLiteral("\U0001F618")},
        {QStringLiteral("o:)"), QStringLiteral("\U0001F607")},
        {QStringLiteral("xd"), QStringLiteral("\U0001F606")},
        {QStringLiteral(":+1:"), QStringLiteral("\U0001F44D")},
        {QStringLiteral(":-1:"), QStringLiteral("\U0001F44E")},
    };
    return table;
}

}  // namespace

QString emojiForShortcode(const QString& shortcode) {
    return shortcodeTable().value(shortcode);
}

std::optional<ShortcodeReplacement> replaceEmojiShortcode(const QString& text, int cursor,
                                                          bool composing) {
    if (composing || cursor <= 1 || cursor > text.size()) return std::nullopt;
    const int spaceAt = cursor - 1;
    if (text.at(spaceAt) != QLatin1Char(' ')) return std::nullopt;
    int wordStart = spaceAt;
    while (wordStart > 0 && !text.at(wordStart - 1).isSpace()) --wordStart;
    const QString emoji = emojiForShortcode(text.mid(wordStart, spaceAt - wordStart).toLower());
    if (emoji.isEmpty()) return std::nullopt;
    ShortcodeReplacement out;
    out.text = text.left(wordStart) + emoji + QLatin1Char(' ') + text.mid(cursor);
    out.cursor = wordStart + int(emoji.size()) + 1;
    return out;
}
