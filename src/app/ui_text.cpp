#include "app/ui_text.h"

#include <QClipboard>
#include <QColor>
#include <QDateTime>
#include <QFontInfo>
#include <QGuiApplication>
#include <QUrl>
#include <algorithm>

#include "app/app_context.h"
#include "models/attachment_dto.h"
#include "models/message_dto.h"
#include "utils/file_kind.h"
#include "utils/file_size.h"
#include "utils/search_text.h"
#include "viewmodels/spoken_text.h"

namespace {

// One row of the table below: what a file is shown as, and how it is recognised. Extensions are
// written in lower case without the dot, the form in which extensionOf() returns them.
struct FileType {
    const char* category;
    const char* color;
    const char* icon;
    const char* contentPrefix;  // nullptr: matched by extension only
    std::initializer_list<const char*> extensions;
};

// The first matching row wins.
const FileType kFileTypes[] = {
    {"picture",
     "#16A34A",
     "image",
     "image/",
     {"png", "jpg", "jpeg", "gif", "webp", "bmp", "heic", "svg"}},
    {"video",
     "#DB2777",
     "movie",
     "video/",
     {"mp4", "mov", "avi", "mkv", "webm", "wmv", "flv", "3gp"}},
    {"audio",
     "#9333EA",
     "audiotrack",
     "audio/",
     {"mp3", "wav", "m4a", "aac", "ogg", "flac", "wma"}},
    {"pdf", "#DC2626", "picture_as_pdf", nullptr, {"pdf"}},
    {"document", "#2563EB", "description", nullptr, {"doc", "docx", "odt", "rtf"}},
    {"spreadsheet", "#15803D", "table_chart", nullptr, {"xls", "xlsx", "xlsm", "csv", "ods"}},
    {"presentation", "#EA580C", "slideshow", nullptr, {"ppt", "pptx", "odp"}},
    {"archive", "#A16207", "folder_zip", nullptr, {"zip", "rar", "7z", "tar", "gz"}},
    {"text", "#475569", "article", nullptr, {"txt", "log", "md", "json", "xml", "ini"}},
};

// Takes what follows the last dot: "backup.tar.GZ" gives "gz". A name without a dot, or with one
// at its end, gives an empty string, which matches no row.
QString extensionOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

// Escaped text where spaces and line breaks survive the rich-text layout.
QString escaped(QStringView text) {
    // Escaping comes first, or the tags and entities put in below would be escaped too. "\r\n"
    // goes before "\n" so that no stray "\r" is left behind.
    QString out = text.toString().toHtmlEscaped();
    out.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    // Works on pairs: three spaces become a space, a fixed space and a space, so the run keeps its
    // width and the line can still break there.
    out.replace(QLatin1String("  "), QLatin1String(" &nbsp;"));
    return out;
}

}  // namespace

QVariantList UiText::searchRanges(const QString& text, const QString& query) const {
    QVariantList out;
    // QML reads the maps as objects with start and end, counted in UTF-16 units as in its own
    // strings.
    for (const auto& r : search_text::searchRanges(text, query))
        out.append(QVariantMap{{QStringLiteral("start"), r.start}, {QStringLiteral("end"), r.end}});
    return out;
}

namespace {
QString markedHtml(const QString& text, const QList<search_text::Range>& ranges,
                   const QString& mark) {
    const QColor c(mark);
    const QString ground = QStringLiteral("rgba(%1,%2,%3,%4)")
                               .arg(c.red())
                               .arg(c.green())
                               .arg(c.blue())
                               .arg(c.alphaF(), 0, 'f', 2);
    QString out;
    qsizetype at = 0;
    for (const auto& r : ranges) {
        out += escaped(QStringView(text).mid(at, r.start - at));
        out += QStringLiteral("<span style=\"background-color:%1\">").arg(ground);
        out += escaped(QStringView(text).mid(r.start, r.end - r.start));
        out += QLatin1String("</span>");
        at = r.end;
    }
    out += escaped(QStringView(text).mid(at));
    return out;
}
}  // namespace

QString UiText::highlightHtml(const QString& text, const QString& query,
                              const QString& mark) const {
    return markedHtml(text, search_text::searchRanges(text, query), mark);
}

QString UiText::highlightWordsHtml(const QString& text, const QStringList& terms,
                                   const QString& mark) const {
    return markedHtml(text, search_text::wordPrefixRanges(text, terms), mark);
}

bool UiText::matches(const QString& text, const QString& query) const {
    return search_text::searchMatches(text, query);
}

QString UiText::fileSize(qint64 bytes) const {
    return formatFileSize(bytes);
}

// Content type and extension are tried together row by row, so an earlier row wins by either:
// "a.png" sent as "video/mp4" is a picture, while "clip" with the same type is a video. Without a
// match the general file look is returned.
QVariantMap UiText::fileTypeOf(const QString& fileName, const QString& contentType) const {
    const QString ext = extensionOf(fileName);
    const QString type = contentType.toLower();
    auto result = [](const char* category, const char* color, const char* icon) {
        return QVariantMap{{QStringLiteral("category"), QLatin1String(category)},
                           {QStringLiteral("color"), QLatin1String(color)},
                           {QStringLiteral("icon"), QLatin1String(icon)}};
    };
    for (const FileType& t : kFileTypes) {
        if (t.contentPrefix && type.startsWith(QLatin1String(t.contentPrefix)))
            return result(t.category, t.color, t.icon);
        for (const char* e : t.extensions)
            if (ext == QLatin1String(e)) return result(t.category, t.color, t.icon);
    }
    return result("file", "#1B72E8", "insert_drive_file");
}

QString UiText::initialOf(const QString& name) const {
    if (name.isEmpty()) return QStringLiteral("?");
    // A character outside the basic plane, such as an emoji, takes two QChars, and cutting it in
    // half would show a broken sign. Upper-casing may lengthen the result: "ß" becomes "SS".
    const qsizetype len = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(len).toUpper();
}

QString UiText::timeOf(const QDateTime& at) const {
    return at.isValid() ? at.toLocalTime().toString(QStringLiteral("HH:mm")) : QString();
}

QString UiText::dateTimeOf(const QDateTime& at) const {
    return at.isValid() ? at.toLocalTime().toString(QStringLiteral("HH:mm:ss - dd/MM/yyyy"))
                        : QString();
}

QString UiText::duration(qint64 ms) const {
    // Part seconds are cut off and negative values count as 0: 59999 ms gives "00:59", and 3725000
    // ms gives "62:05".
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool UiText::isVideo(const QString& fileName, const QString& contentType) const {
    return isVideoFile(fileName, contentType);
}

QString UiText::thumbnailUrlOf(const QVariant& attachment) const {
    if (!attachment.canConvert<AttachmentDto>()) return {};
    const QString base =
        AppContext::instance() ? AppContext::instance()->config().baseUrl.toString() : QString();
    // The leading :: reaches the free function; without it the name would mean this method. The
    // base address is empty when there is no AppContext.
    return ::thumbnailUrlOf(attachment.value<AttachmentDto>(), base);
}

QVariant UiText::withAttachment(const QVariant& message, const QVariant& attachment) const {
    // The invalid QVariant returned here reaches QML as undefined.
    if (!message.canConvert<MessageDto>() || !attachment.canConvert<AttachmentDto>()) return {};
    return QVariant::fromValue(
        message.value<MessageDto>().withAttachment(attachment.value<AttachmentDto>()));
}

QString UiText::dayLabelOf(const QDateTime& at) const {
    // Compares calendar days in local time, not hours passed: at 00:01 a message from 23:59
    // already belongs to yesterday. An invalid time gives an empty label.
    const QDate day = at.toLocalTime().date();
    const QDate today = QDate::currentDate();
    if (day == today) return QStringLiteral("Hôm nay");
    if (day == today.addDays(-1)) return QStringLiteral("Hôm qua");
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

void UiText::copyText(const QString& text) const {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

QStringList UiText::localPathsOf(const QVariant& urls) const {
    QStringList paths;
    for (const QVariant& v : urls.toList()) {
        const QUrl url = v.toUrl();
        // Other addresses, such as a web link dragged in with the files, are left out without
        // notice, so the result may be shorter than the input.
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    }
    return paths;
}

QString UiText::spokenMessage(const QVariant& message, bool own) const {
    if (!message.canConvert<MessageDto>()) return {};
    return spoken_text::message(message.value<MessageDto>(), own, QDateTime::currentDateTime());
}

QString UiText::spokenConversation(const QString& name, int unreadCount, const QString& lastMessage,
                                   const QString& draft, const QDateTime& lastSentAt) const {
    return spoken_text::conversation(name, unreadCount, lastMessage, draft, lastSentAt,
                                     QDateTime::currentDateTime());
}

// pixelSize() is -1 for a font set in points, and QFontInfo then tells the size it really gets.
qreal UiText::textScaleOf(const QFont& font) {
    // What the system font measures in pixels: Windows grows it with its text size setting,
    // desktops on Linux with their font size or text scaling factor.
    const qreal pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    constexpr qreal kDesigned = 12.0;  // 9 pt at 96 dpi
    // 18 pixels give 1.5; 10 pixels would give 0.83 and are raised to 1, and 48 would give 4 and
    // are held at 3.
    return std::clamp(pixels / kDesigned, 1.0, 3.0);
}
