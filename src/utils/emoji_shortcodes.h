#pragma once

#include <QString>
#include <optional>

// The composer's text after a typed shortcode (":d ", "<3 ") was turned into its emoji.
struct ShortcodeReplacement {
    QString text;
    int cursor = 0;
    friend bool operator==(const ShortcodeReplacement&, const ShortcodeReplacement&) = default;
};

// Replaces the word just before the cursor when it is a known shortcode followed by a space:
// the word and the space become the emoji and one space, and the cursor goes right after it.
// Nothing while an input method is composing, or when nothing was replaced.
std::optional<ShortcodeReplacement> replaceEmojiShortcode(const QString& text, int cursor,
                                                          bool composing);

// The emoji of a lower-case shortcode, or the empty text.
QString emojiForShortcode(const QString& shortcode);
