// The attachment downloader against the development server: one request per attachment however
// many ask, the cache reused, hostile names kept inside their folder.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "attachments_fixture.h"

using korvi::test::await;

class DownloaderE2ETest : public AttachmentsFixture {
public:
    AttachmentDto stored;
    QByteArray bytes = pattern(300000);

    void SetUp() override {
        AttachmentsFixture::SetUp();
        stored = await(api->uploadFile(
            conversationId, UploadSource::fromBytes(QStringLiteral("bao-cao.pdf"), bytes)));
        server->resetRequestCounts();
    }

    int fileRequests() const {
        return server->requestCount(QStringLiteral("GET api/files/") + stored.id);
    }
    // Every file under the cache folder, relative to it.
    QStringList cacheListing() const {
        QStringList files;
        QDirIterator it(downloader->cacheFolder(), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) files << QDir(downloader->cacheFolder()).relativeFilePath(it.next());
        files.sort();
        return files;
    }
};

TEST_F(DownloaderE2ETest, TwoCallersShareOneRequestAndALaterOneUsesTheCache) {
    int firstProgress = 0, secondProgress = 0;
    auto first = downloader->path(stored, [&](qint64, qint64) { ++firstProgress; });
    auto second = downloader->path(stored, [&](qint64, qint64) { ++secondProgress; });
    EXPECT_EQ(downloader->downloadsRunning(), 1);
    const QString a = await(std::move(first));
    const QString b = await(std::move(second));

    EXPECT_EQ(a, b);
    EXPECT_EQ(fileRequests(), 1);
    EXPECT_GT(firstProgress, 0);
    EXPECT_EQ(secondProgress, 0);  // only the caller that started it hears the progress
    EXPECT_TRUE(contentOf(a) == bytes);
    EXPECT_EQ(cacheListing(), QStringList{stored.id + QStringLiteral("/bao-cao.pdf")});

    // Opened again a day later: no request, and the file's age starts over.
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    {
        QFile file(a);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(dayAgo, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(await(downloader->path(stored)), a);
    EXPECT_EQ(fileRequests(), 1);
    EXPECT_GT(QFileInfo(a).lastModified(), dayAgo.addSecs(3600));
}

TEST_F(DownloaderE2ETest, AFailedDownloadLeavesNothingAndTheNextRequestStartsAgain) {
    server->forceRoute(rule(QStringLiteral("api/files/") + stored.id, "GET", 500));
    EXPECT_THROW(await(downloader->path(stored)), std::runtime_error);
    EXPECT_EQ(cacheListing(), QStringList());
    EXPECT_EQ(downloader->downloadsRunning(), 0);

    EXPECT_TRUE(contentOf(await(downloader->path(stored))) == bytes);
    EXPECT_EQ(fileRequests(), 2);
}

TEST_F(DownloaderE2ETest, HostileNamesLandInsideTheirFolderWithReadableNames) {
    const struct {
        const char* id;
        QString name;
        QString expected;
    } cases[] = {
        {"h-path", QStringLiteral("../../../.bashrc"), QStringLiteral(".bashrc")},
        {"h-windows", QStringLiteral("..\\..\\Startup\\run.bat"), QStringLiteral("run.bat")},
        {"h-parent", QStringLiteral(".."), QStringLiteral("file")},
        {"h-control", QStringLiteral("bao\r\ncao\x07.pdf"), QStringLiteral("baocao.pdf")},
        {"h-rtl", QString::fromUtf8("hoa-don\u202Efdp.exe"), QStringLiteral("hoa-donfdp.exe")},
        {"h-device", QStringLiteral("aux.pdf"), QStringLiteral("_aux.pdf")},
        {"h-trailing", QStringLiteral("bao-cao.pdf . ."), QStringLiteral("bao-cao.pdf")},
        {"h-long", QString(400, QChar(u'ữ')) + QStringLiteral(".pdf"),
         QString(65, QChar(u'ữ')) + QStringLiteral(".pdf")},
        {"h-viet", QString::fromUtf8("Hợp đồng Nguyễn Văn Đức.pdf"),
         QString::fromUtf8("Hợp đồng Nguyễn Văn Đức.pdf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        AttachmentDto hostile = stored;
        hostile.id = QString::fromLatin1(c.id);
        hostile.fileName = c.name;
        const QString path = await(downloader->path(hostile));
        const QString folder = QDir(downloader->cacheFolder()).filePath(hostile.id);
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
        EXPECT_EQ(QFileInfo(path).fileName(), c.expected);
        EXPECT_TRUE(contentOf(path) == bytes);
    }
    // Nothing was written outside the attachment folders.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"attachments"});

    // An id that is not a plain name is not downloaded at all.
    const int before = fileRequests();
    for (const QString& id : {QStringLiteral("../a"), QStringLiteral("a/b"), QStringLiteral(".."),
                              QStringLiteral("a\\b"), QString()}) {
        AttachmentDto hostile = stored;
        hostile.id = id;
        EXPECT_THROW(await(downloader->path(hostile)), std::runtime_error) << id.toStdString();
    }
    EXPECT_EQ(fileRequests(), before);
}
