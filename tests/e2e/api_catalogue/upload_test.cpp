// Uploads: one multipart request up to 4 MiB, init / chunks / complete above. The test answers
// the upload routes itself, to choose the chunk size and read the exact forms; the uploads
// against the server's own endpoints are in the attachments tests.
#include "multipart.h"
#include "route_spy.h"

using korvi::test::await;

namespace {

constexpr qint64 kLimit = 4 * 1024 * 1024;
const QByteArray kAttachment = R"({"id": "a-1", "fileName": "ảnh.png", "sizeBytes": 3})";

QByteArray pattern(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) bytes[i] = char(i * 31 % 251);
    return bytes;
}

QList<devserver::FormPart> form(const devserver::HttpRequest& request) {
    return devserver::parseMultipart(request);
}

QString field(const QList<devserver::FormPart>& parts, const char* name) {
    const devserver::FormPart* part = devserver::findPart(parts, QLatin1String(name));
    return part ? QString::fromUtf8(part->data) : QStringLiteral("<absent>");
}

}  // namespace

class UploadTest : public CatalogueFixture {
public:
    std::shared_ptr<RouteSpy> single, init, chunk, complete;
    QList<std::pair<qint64, qint64>> progress;

    void SetUp() override {
        CatalogueFixture::SetUp();
        single = spy("POST", QStringLiteral("api/files/upload"), kAttachment);
        init = spy("POST", QStringLiteral("api/files/upload/init"),
                   R"({"uploadId": "up-1", "chunkSize": "2000000"})");
        chunk = spy("POST", QStringLiteral("api/files/upload/chunk"));
        complete = spy("POST", QStringLiteral("api/files/upload/complete"), kAttachment);
    }

    ApiService::UploadProgress recorder() {
        return [this](qint64 sent, qint64 total) { progress.append({sent, total}); };
    }
};

TEST_F(UploadTest, SmallFileGoesAsOneFormAndIsSentAfreshAfterARefresh) {
    // The first attempt is refused as with an expired token; the repeat must carry a full form.
    force(QStringLiteral("api/files/upload"), 401, {}, {}, 1);
    const QByteArray bytes = pattern(1000);
    const AttachmentDto attachment = await(api->uploadFile(
        QStringLiteral("c-1"), UploadSource::fromBytes(QString::fromUtf8("ảnh 1.png"), bytes),
        recorder()));
    EXPECT_EQ(attachment.id, QStringLiteral("a-1"));
    EXPECT_EQ(api->refreshRequestsSent(), 1);
    ASSERT_EQ(single->requests.size(), 1);

    const QList<devserver::FormPart> parts = form(single->last());
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].name, QStringLiteral("file"));
    EXPECT_EQ(parts[0].fileName, QString::fromUtf8("ảnh 1.png"));
    EXPECT_EQ(parts[0].contentType, QByteArray("image/png"));
    EXPECT_EQ(parts[0].data, bytes);
    EXPECT_EQ(field(parts, "conversationId"), QStringLiteral("c-1"));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().first, progress.last().second);
    EXPECT_GT(progress.last().second, 1000);
}

TEST_F(UploadTest, FilesAboveFourMebibytesGoInChunksOfTheServersSize) {
    const struct {
        qint64 size;
        int chunks;
    } cases[] = {{kLimit, 0}, {kLimit + 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        progress.clear();
        chunk->requests.clear();
        single->requests.clear();
        const QByteArray bytes = pattern(c.size);
        await(api->uploadFile(QStringLiteral("c-1"),
                              UploadSource::fromBytes(QStringLiteral("big.bin"), bytes),
                              recorder()));
        if (c.chunks == 0) {
            EXPECT_EQ(single->requests.size(), 1);
            EXPECT_EQ(form(single->last()).value(0).data, bytes);
            continue;
        }
        EXPECT_TRUE(single->requests.isEmpty());
        EXPECT_EQ(init->body(), QJsonDocument::fromJson(R"({"conversationId": "c-1",
            "fileName": "big.bin", "contentType": "application/octet-stream",
            "fileSize": 4194305})")
                                    .object());
        ASSERT_EQ(chunk->requests.size(), c.chunks);
        QByteArray joined;
        for (int i = 0; i < c.chunks; ++i) {
            const QList<devserver::FormPart> parts = form(chunk->requests[i]);
            EXPECT_EQ(field(parts, "uploadId"), QStringLiteral("up-1"));
            EXPECT_EQ(field(parts, "chunkIndex"), QString::number(i));
            EXPECT_EQ(devserver::findPart(parts, QStringLiteral("chunk"))->fileName,
                      QStringLiteral("chunk.bin"));
            joined += devserver::findPart(parts, QStringLiteral("chunk"))->data;
        }
        EXPECT_EQ(joined, bytes);
        const QList<std::pair<qint64, qint64>> expected{
            {2000000, c.size}, {4000000, c.size}, {c.size, c.size}};
        EXPECT_EQ(progress, expected);
        EXPECT_EQ(complete->body(), QJsonDocument::fromJson(R"({"uploadId": "up-1"})").object());
    }
}

TEST_F(UploadTest, StorageUploadsUseTheirOwnPathAndTheSharedChunkPath) {
    auto storage = spy("POST", QStringLiteral("api/storage/upload"),
                       R"({"fileKey": "k-1", "fileName": "a.txt", "sizeBytes": 3})");
    auto storageInit = spy("POST", QStringLiteral("api/storage/upload/init"),
                           R"({"uploadId": "up-2", "chunkSize": 4194304})");
    auto storageComplete =
        spy("POST", QStringLiteral("api/storage/upload/complete"), R"({"fileKey": "k-2"})");

    const StorageUploadDto small =
        await(api->uploadStorageFile(UploadSource::fromBytes(QStringLiteral("a.txt"), "abc")));
    EXPECT_EQ(small.fileKey, QStringLiteral("k-1"));
    const QList<devserver::FormPart> parts = form(storage->last());
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].contentType, QByteArray("text/plain"));

    const StorageUploadDto big = await(api->uploadStorageFile(
        UploadSource::fromBytes(QStringLiteral("b.mp4"), pattern(kLimit + 10))));
    EXPECT_EQ(big.fileKey, QStringLiteral("k-2"));
    EXPECT_FALSE(storageInit->body().contains(QStringLiteral("conversationId")));
    EXPECT_EQ(storageInit->body().value("contentType").toString(), QStringLiteral("video/mp4"));
    EXPECT_EQ(chunk->requests.size(), 2);
}

TEST_F(UploadTest, UnusableChunkSizeFailsBeforeAnyChunk) {
    for (const char* answer :
         {R"({"uploadId": "up-1"})", R"({"chunkSize": 0})", R"({"chunkSize": "abc"})"}) {
        init->answer = devserver::HttpResponse::json(answer);
        EXPECT_EQ(failure(api->uploadFile(
                      QStringLiteral("c-1"),
                      UploadSource::fromBytes(QStringLiteral("big.bin"), pattern(kLimit + 1)))),
                  QString::fromUtf8("Lỗi tải file lên (chunkSize không hợp lệ)"))
            << answer;
    }
    EXPECT_TRUE(chunk->requests.isEmpty());
}
