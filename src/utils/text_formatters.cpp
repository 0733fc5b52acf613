#include "utils/text_formatters.h"

namespace text_formatters {

QString noWhitespace(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!c.isSpace()) out.append(c);
    }
    return out;
}

QString lowerCase(const QString& text) {
    return text.toLower();
}

QString upperCase(const QString& text) {
    return text.toUpper();
}

}  // namespace text_formatters
