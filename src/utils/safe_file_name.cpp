#include "utils/safe_file_name.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr qsizetype kMaxNameBytes = 200;

enum class Treatment { Keep, Replace, Drop };

Treatment treatmentOf(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return Treatment::Drop;  // control characters
    switch (c) {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return Treatment::Replace;
        // Direction marks, embeddings, overrides and isolates make "gpj.exe" read as "exe.jpg".
        case 0x061C:
        case 0x200E:
        case 0x200F:
        case 0x202A:
        case 0x202B:
        case 0x202C:
        case 0x202D:
        case 0x202E:
        case 0x2066:
        case 0x2067:
        case 0x2068:
        case 0x2069:
        case 0xFEFF:
            return Treatment::Drop;
        default:
            return Treatment::Keep;
    }
}

bool isReservedDeviceName(const QString& name) {
    static const QRegularExpression reserved(
        QStringLiteral("^(con|prn|aux|nul|com[0-9¹²³]|lpt[0-9¹²³]|conin\\$|conout\\$)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString base = name.section(QLatin1Char('.'), 0, 0).trimmed();
    return reserved.match(base).hasMatch();
}

// Cuts the base name so that the whole name fits in the byte budget, keeping a short extension.
QString shortened(const QString& name) {
    if (name.toUtf8().size() <= kMaxNameBytes) return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension = dot > 0 ? name.mid(dot) : QString();
    if (extension.toUtf8().size() > 16) extension.clear();
    QString base = dot > 0 && !extension.isEmpty() ? name.left(dot) : name;
    const qsizetype budget = kMaxNameBytes - extension.toUtf8().size();
    while (!base.isEmpty() && base.toUtf8().size() > budget) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
    }
    return base + extension;
}

QString trimmedEnds(QString name) {
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace()))
        name.chop(1);
    while (!name.isEmpty() && name.front().isSpace()) name.remove(0, 1);
    return name;
}

}  // namespace

QString safeFileName(const QString& name, const QString& fallback) {
    // Only the last component of anything that looks like a path counts.
    QString last = name;
    const qsizetype cut =
        qMax(last.lastIndexOf(QLatin1Char('/')), last.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0) last = last.mid(cut + 1);
    last = last.normalized(QString::NormalizationForm_C);

    QString clean;
    for (const char32_t c : last.toUcs4()) {
        switch (treatmentOf(c)) {
            case Treatment::Keep:
                clean += QString::fromUcs4(&c, 1);
                break;
            case Treatment::Replace:
                clean += QLatin1Char('_');
                break;
            case Treatment::Drop:
                break;
        }
    }
    clean = trimmedEnds(shortened(trimmedEnds(clean)));
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return fallback;
    if (isReservedDeviceName(clean)) clean.prepend(QLatin1Char('_'));
    return clean;
}

bool isInsideFolder(const QString& folder, const QString& path) {
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return target.startsWith(base + QLatin1Char('/')) && target.size() > base.size() + 1;
}
