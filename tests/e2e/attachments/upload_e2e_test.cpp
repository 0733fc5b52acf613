// Uploads through the development server's upload endpoints: one request up to 4 MiB, chunks of
// the server's size above, the files kept whole and served back, pictures with thumbnails.
#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "attachments_fixture.h"

using korvi::test::await;

namespace {

struct RawAnswer {
    int status = 0;
    QByteArray body;
    QByteArray contentRange;
};

// One GET as a media player sends it, with an optional Range header.
RawAnswer rawGet(const QUrl& url, const QByteArray& range = {}) {
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    if (!range.isEmpty()) request.setRawHeader("Range", range);
    QNetworkReply* reply = network.get(request);
    EXPECT_TRUE(korvi::test::waitUntil([reply] { return reply->isFinished(); }, 10000));
    RawAnswer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                     reply->readAll(), reply->rawHeader("Content-Range")};
    delete reply;
    return answer;
}

constexpr qint64 kLimit = 4 * 1024 * 1024;
constexpr qint64 kServerChunk = 4 * 1024 * 1024;

}  // namespace

class UploadE2ETest : public AttachmentsFixture {};

TEST_F(UploadE2ETest, FilesUpToFourMebibytesGoInOneRequestLargerOnesInIndexedChunks) {
    const struct {
        qint64 size;
        int singles;
        int chunks;
    } cases[] = {{1000, 1, 0}, {kLimit, 1, 0}, {kLimit + 1, 0, 2}, {2 * kServerChunk + 7, 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        server->resetRequestCounts();
        const QByteArray bytes = pattern(c.size);
        QList<std::pair<qint64, qint64>> progress;
        const AttachmentDto a = await(api->uploadFile(
            conversationId, UploadSource::fromBytes(QString::fromUtf8("tài liệu.bin"), bytes),
            [&](qint64 sent, qint64 total) {
                progress.append({sent, total});
            }));

        EXPECT_EQ(server->requestCount(QStringLiteral("POST api/files/upload")), c.singles);
        EXPECT_EQ(server->requestCount(QStringLiteral("POST api/files/upload/init")),
                  c.chunks ? 1 : 0);
        EXPECT_EQ(server->requestCount(QStringLiteral("POST api/files/upload/chunk")), c.chunks);
        EXPECT_EQ(a.fileName, QString::fromUtf8("tài liệu.bin"));
        EXPECT_EQ(a.sizeBytes, c.size);
        EXPECT_EQ(a.contentType, QStringLiteral("application/octet-stream"));
        if (c.chunks) {
            // One step per chunk: whole chunks, then the rest.
            QList<std::pair<qint64, qint64>> expected;
            for (int i = 1; i < c.chunks; ++i) expected.append({i * kServerChunk, c.size});
            expected.append({c.size, c.size});
            EXPECT_EQ(progress, expected);
        } else {
            ASSERT_FALSE(progress.isEmpty());
            EXPECT_EQ(progress.last().first, progress.last().second);
        }
        EXPECT_TRUE(contentOf(await(downloader->path(a))) == bytes);
    }
}

TEST_F(UploadE2ETest, PicturesGetAThumbnailAndFilesAnswerByteRanges) {
    QImage image(900, 600, QImage::Format_RGB32);
    image.fill(QColor(0x1B, 0x72, 0xE8));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const AttachmentDto picture = await(
        api->uploadFile(conversationId, UploadSource::fromBytes(QStringLiteral("anh.png"), png)));
    EXPECT_EQ(picture.contentType, QStringLiteral("image/png"));
    const RawAnswer thumb = rawGet(server->url().resolved(
        QUrl(QStringLiteral("api/attachments/%1/thumbnail").arg(picture.id))));
    QImage small;
    ASSERT_TRUE(small.loadFromData(thumb.body));
    EXPECT_LE(qMax(small.width(), small.height()), 320);

    const QByteArray bytes = pattern(100000);
    const AttachmentDto file = await(
        api->uploadFile(conversationId, UploadSource::fromBytes(QStringLiteral("a.mp4"), bytes)));
    const struct {
        QByteArray range;
        int status;
        QByteArray body;
        QByteArray contentRange;
    } cases[] = {
        {"bytes=10-19", 206, bytes.mid(10, 10), "bytes 10-19/100000"},
        {"bytes=99990-", 206, bytes.mid(99990), "bytes 99990-99999/100000"},
        {"bytes=-5", 206, bytes.right(5), "bytes 99995-99999/100000"},
        {"bytes=99990-200000", 206, bytes.mid(99990), "bytes 99990-99999/100000"},
        {"bytes=100000-", 416, QString::fromUtf8("Khoảng byte không hợp lệ").toUtf8(),
         "bytes */100000"},
        {"", 200, bytes, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range.toStdString());
        const RawAnswer answer = rawGet(downloader->urlOf(file), c.range);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_TRUE(answer.body == c.body);
        EXPECT_EQ(answer.contentRange, c.contentRange);
    }
}

TEST_F(UploadE2ETest, ARefusedChunkEndsTheUploadWithTheUploadMessage) {
    // The second chunk is refused; nothing is completed and the error carries the fallback.
    server->forceRoute(rule(QStringLiteral("api/files/upload/chunk"), "POST", 0));
    server->forceRoute(rule(QStringLiteral("api/files/upload/chunk"), "POST", 503));
    server->resetRequestCounts();
    try {
        await(api->uploadFile(
            conversationId,
            UploadSource::fromBytes(QStringLiteral("big.bin"), pattern(2 * kServerChunk + 1))));
        ADD_FAILURE() << "the upload went through";
    } catch (const ApiException& e) {
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("Lỗi tải file lên")))
            << e.message().toStdString();
    }
    EXPECT_EQ(server->requestCount(QStringLiteral("POST api/files/upload/chunk")), 2);
    EXPECT_EQ(server->requestCount(QStringLiteral("POST api/files/upload/complete")), 0);

    // A conversation Lan is not in refuses the upload outright.
    EXPECT_THROW(await(api->uploadFile(QStringLiteral("no-such-conversation"),
                                       UploadSource::fromBytes(QStringLiteral("a.txt"), "abc"))),
                 ApiException);
}
