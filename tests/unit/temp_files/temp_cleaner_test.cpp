#include "services/temp_cleaner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "log_capture.h"
#include "services/files_in_use.h"
#include "services/temp_files.h"
#include "test_support.h"

namespace {

using korvi::test::await;

constexpr qint64 kMiB = 1024 * 1024;

// A generated temporary folder: files of any size (sparse, so 600 MiB cost nothing) and age.
class TempFolder {
public:
    const QDateTime now = QDateTime::currentDateTime();

    QString path(const QString& relative) const { return dir.filePath(relative); }
    QString file(const QString& relative, qint64 size, qint64 ageSeconds) {
        const QString full = path(relative);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(full).absolutePath()));
        QFile f(full);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));
        EXPECT_TRUE(f.setFileTime(now.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        return full;
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }
    QStringList clean() { return await(TempCleaner(dir.path()).run(now)); }

private:
    QTemporaryDir dir;
};

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 24 * kHour;

TEST(TempCleaner, AttachmentCacheKeepsRecentFoldersWithinTheBudget) {
    struct Case {
        const char* name;
        // Attachment folders: size in MiB and age of their newest file in seconds.
        QList<std::pair<qint64, qint64>> folders;
        QList<bool> kept;
    };
    const Case cases[] = {
        {"ten folders of 60 MiB used today: the eight most recent stay",
         {{60, 10},
          {60, 20},
          {60, 30},
          {60, 40},
          {60, 50},
          {60, 60},
          {60, 70},
          {60, 80},
          {60, 90},
          {60, 100}},
         {true, true, true, true, true, true, true, true, false, false}},
        {"older than seven days goes however small the cache",
         {{1, kHour}, {1, 8 * kDay}, {1, 6 * kDay}},
         {true, false, true}},
        {"exactly the budget stays; once past it every older folder goes, however small",
         {{500, kHour}, {30, 2 * kHour}, {1, 3 * kHour}},
         {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        for (int i = 0; i < c.folders.size(); ++i)
            temp.file(QStringLiteral("attachments/a%1/file.bin").arg(i), c.folders[i].first * kMiB,
                      c.folders[i].second);
        temp.clean();
        for (int i = 0; i < c.folders.size(); ++i)
            EXPECT_EQ(temp.exists(QStringLiteral("attachments/a%1").arg(i)), c.kept[i]) << i;
    }
}

TEST(TempCleaner, ANewestFileKeepsItsWholeFolderAndStrayFilesGo) {
    TempFolder temp;
    temp.file("attachments/a1/old.pdf", 10, 9 * kDay);
    temp.file("attachments/a1/nested/fresh.pdf", 10, kHour);
    temp.file("attachments/empty.bin", 10, kHour);
    ASSERT_TRUE(QDir().mkpath(temp.path("attachments/no-files")));
    temp.clean();
    EXPECT_TRUE(temp.exists("attachments/a1/old.pdf"));
    EXPECT_FALSE(temp.exists("attachments/empty.bin")) << "a stray file directly in the cache";
    EXPECT_FALSE(temp.exists("attachments/no-files")) << "a folder without files dates from 2000";
}

TEST(TempCleaner, VoiceRecordingsGoAfterADayAndNothingElseInTheFolderIsTouched) {
    TempFolder temp;
    struct Case {
        const char* name;
        qint64 age;
        bool kept;
    };
    const Case cases[] = {
        {"voice_1.m4a", 23 * kHour, true},         {"voice_2.m4a", 25 * kHour, false},
        {"voice_3.webm", 25 * kHour, false},       {"voice_4.mp3", 25 * kHour, true},
        {"voice_x.m4a", 25 * kHour, true},         {"KorviChatUpdate.1.4.0.zip", 30 * kDay, true},
        {"KorviChatUpdater.exe", 30 * kDay, true},
    };
    for (const Case& c : cases) temp.file(QString::fromLatin1(c.name), 10, c.age);
    temp.clean();
    for (const Case& c : cases)
        EXPECT_EQ(temp.exists(QString::fromLatin1(c.name)), c.kept) << c.name;
}

TEST(TempCleaner, UpdatePackagesAreTrimmedByAgeAndSize) {
    TempFolder temp;
    temp.file("updates/KorviChatUpdate.1.5.0.zip", 300 * kMiB, kHour);
    temp.file("updates/KorviChatUpdate.1.4.0.zip", 300 * kMiB, 2 * kDay);
    temp.file("updates/KorviChatUpdate.1.3.0.zip", 10, 8 * kDay);
    temp.file("updates/KorviChatUpdater.exe", 10, 10);
    temp.clean();
    EXPECT_TRUE(temp.exists("updates/KorviChatUpdate.1.5.0.zip"));
    EXPECT_TRUE(temp.exists("updates/KorviChatUpdater.exe"));
    EXPECT_FALSE(temp.exists("updates/KorviChatUpdate.1.4.0.zip")) << "past the budget";
    EXPECT_FALSE(temp.exists("updates/KorviChatUpdate.1.3.0.zip")) << "too old";
}

// Files still needed survive however old: open in this process, or held by a part of the client.
TEST(TempCleaner, FilesInUseAreNeverDeleted) {
    TempFolder temp;
    const QString open = temp.file("attachments/open/video.mp4", 10, 9 * kDay);
    const QString held = temp.file("attachments/held/report.pdf", 10, 9 * kDay);
    temp.file("attachments/unused/report.pdf", 10, 9 * kDay);
    const QString recording = temp.file("voice_17.m4a", 10, 2 * kDay);
    const QString package = temp.file("updates/KorviChatUpdate.1.3.0.zip", 10, 8 * kDay);

    QFile playing(open);
    ASSERT_TRUE(playing.open(QIODevice::ReadOnly));
    std::optional<FilesInUse::Hold> waiting;
    waiting.emplace(held);
    FilesInUse::Hold toSend(recording);
    FilesInUse::Hold toHandOver(package);

    const QStringList deleted = temp.clean();
    EXPECT_EQ(deleted, QStringList{temp.path("attachments/unused")});
    for (const QString& kept : {open, held, recording, package})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();

    playing.close();
    waiting.reset();
    temp.clean();
    EXPECT_FALSE(temp.exists("attachments/open"));
    EXPECT_FALSE(temp.exists("attachments/held"));
    EXPECT_TRUE(QFileInfo::exists(recording));
}

TEST(TempCleaner, AMissingFolderIsNoErrorAndTheFoldersAreMadeOnRequest) {
    korvi::test::LogCapture log;
    QTemporaryDir empty;
    EXPECT_TRUE(await(TempCleaner(empty.filePath("absent")).run()).isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("TempCleaner"), QStringLiteral("Clean temp files error")),
              0);

    qputenv("TMPDIR", empty.path().toUtf8());
    EXPECT_EQ(appTempDirectory(), QDir(empty.path()).filePath("KorviChat"));
    EXPECT_EQ(updateDownloadDirectory(), QDir(empty.path()).filePath("KorviChat/updates"));
    EXPECT_TRUE(QFileInfo(updateDownloadDirectory()).isDir());
    qunsetenv("TMPDIR");
}

}  // namespace
