#pragma once

#include <QString>

// Input formatters applied on every edit of a text field.
namespace text_formatters {
// Removes every white-space character.
QString noWhitespace(const QString& text);
QString lowerCase(const QString& text);
QString upperCase(const QString& text);
}  // namespace text_formatters
