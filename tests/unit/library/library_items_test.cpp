// Which library items a message gives, the day headings and the view model keys.
#include <gtest/gtest.h>

#include "viewmodels/library_vm.h"

namespace {

AttachmentDto file(const QString& name, const QString& type,
                   std::optional<qint64> durationMs = std::nullopt) {
    AttachmentDto a;
    a.id = "a-" + name;
    a.fileName = name;
    a.contentType = type;
    a.url = "https://files.example/" + name;
    a.durationMs = durationMs;
    return a;
}

MessageDto message(MessageType type, const QString& content, QList<AttachmentDto> files = {}) {
    MessageDto m;
    m.id = QStringLiteral("m-1");
    m.conversationId = QStringLiteral("c-1");
    m.type = type;
    m.content = content;
    m.attachments = files;
    if (!files.isEmpty() && files.first().contentType.startsWith("image/"))
        m.imageUrl = files.first().url;
    return m;
}

QStringList keysOf(const QList<LibraryItem>& items) {
    QStringList out;
    for (const LibraryItem& i : items) out << i.key();
    return out;
}

TEST(LibraryItems, EachKindTakesItsOwnPartOfAMessage) {
    const MessageDto text = message(MessageType::Text,
                                    "xem https://a.example/x rồi https://a.example/x và "
                                    "HTTPS://B.example/y<br> \"https://c.example\"");
    const MessageDto album = message(MessageType::Image, "2 tệp",
                                     {file("p1.png", "image/png"), file("p2.png", "image/png"),
                                      file("bao-cao.pdf", "application/pdf")});
    const MessageDto voice =
        message(MessageType::File, "voice.m4a", {file("voice.m4a", "audio/mp4", 4000)});
    const MessageDto video =
        message(MessageType::File, "clip.mp4", {file("clip.mp4", "video/mp4", 9000)});
    MessageDto system = text;
    system.type = MessageType::System;
    MessageDto deleted = album;
    deleted.isDeleted = true;
    const struct {
        const char* name;
        MessageDto message;
        LibraryKind kind;
        QStringList keys;
    } cases[] = {
        // Repeats count once; the scheme is matched in any case; <, > and quotes end a link.
        {"links",
         text,
         LibraryKind::Link,
         {"m-1|https://a.example/x", "m-1|HTTPS://B.example/y", "m-1|https://c.example"}},
        {"no links in files", album, LibraryKind::Link, {}},
        {"album pictures", album, LibraryKind::Media, {"a-p1.png", "a-p2.png"}},
        {"album file", album, LibraryKind::File, {"a-bao-cao.pdf"}},
        {"voice note", voice, LibraryKind::File, {}},
        {"voice note as media", voice, LibraryKind::Media, {}},
        {"video with its length", video, LibraryKind::Media, {"a-clip.mp4"}},
        {"system", system, LibraryKind::Link, {}},
        {"deleted", deleted, LibraryKind::Media, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keysOf(LibraryVM::itemsOf(c.message, c.kind)), c.keys) << c.name;
    // A picture of an album stands alone, under the album's id.
    const QList<LibraryItem> pictures = LibraryVM::itemsOf(album, LibraryKind::Media);
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_EQ(pictures[1].message.id, album.id);
    EXPECT_EQ(pictures[1].message.attachments.size(), 1);
}

TEST(LibraryItems, DayHeadingsNameTodayYesterdayAndOtherYears) {
    const QDate today(2026, 12, 15);
    const struct {
        QDate day;
        QString label;
    } cases[] = {
        {today, "Hôm nay"},
        {today.addDays(-1), "Hôm qua"},
        {QDate(2026, 3, 5), "Ngày 05 Tháng 3"},
        {QDate(2025, 3, 5), "Ngày 05 Tháng 3 Năm 2025"},
        {QDate(2026, 11, 30), "Ngày 30 Tháng 11"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryVM::dayLabel(c.day, today), c.label) << c.day.toString().toStdString();
    // Across new year, yesterday is still "Hôm qua".
    EXPECT_EQ(LibraryVM::dayLabel(QDate(2025, 12, 31), QDate(2026, 1, 1)), "Hôm qua");
}

TEST(LibraryItems, KeysRoundTripAndOddKeysAreRefused) {
    for (const QString& id : {QStringLiteral("c-1"), QStringLiteral("c|with|bars")})
        for (LibraryKind kind : {LibraryKind::Media, LibraryKind::File, LibraryKind::Link})
            for (bool preview : {false, true}) {
                const auto key = LibraryVM::parseKey(LibraryVM::keyOf(id, kind, preview));
                ASSERT_TRUE(key);
                EXPECT_EQ(key->conversationId, id);
                EXPECT_EQ(key->kind, kind);
                EXPECT_EQ(key->preview, preview);
            }
    for (const char* bad : {"", "c-1", "c-1|media", "|media|", "c-1|photos|", "c-1|media|yes"})
        EXPECT_FALSE(LibraryVM::parseKey(QString::fromUtf8(bad))) << bad;
}

TEST(LibraryItems, DayGroupsFollowTheLocalCalendarDay) {
    auto at = [](const QString& id, const QDateTime& t) {
        MessageDto m = message(MessageType::Image, "", {file(id + ".png", "image/png")});
        m.id = id;
        m.sentAt = t;
        return LibraryItem{m, std::nullopt};
    };
    const QDate day(2026, 3, 2);
    const QList<LibraryItem> items{at("a", QDateTime(day, QTime(23, 0))),
                                   at("b", QDateTime(day, QTime(0, 5))),
                                   at("c", QDateTime(day.addDays(-1), QTime(23, 59)))};
    const QList<LibraryDayGroup> groups = LibraryGroupsModel::groupsOf(items);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].day, day);
    EXPECT_EQ(groups[0].items.size(), 2);
    EXPECT_EQ(groups[1].day, day.addDays(-1));
}

}  // namespace
