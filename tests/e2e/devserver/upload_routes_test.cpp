// The upload endpoints refuse what a real server refuses: oversized single uploads, chunks out
// of order or of the wrong size, another user's upload, completing early, outsiders.
#include "devserver_fixture.h"

namespace devserver::test {
namespace {

// Exercises chunked and single-request uploads against the development server and checks which
// ones it turns away. A chunked upload runs init, then chunks in index order, then complete, and
// the server keeps its progress between calls, so the order of requests matters. The size here,
// 4,194,304 bytes, is both the chunk size init must announce and the most a single upload may
// carry. Bodies are assembled by hand so that malformed fields can be sent.
constexpr qint64 kChunk = 4 * 1024 * 1024;

// A multipart body of plain fields and at most one file field.
QByteArray form(const QList<std::pair<QByteArray, QByteArray>>& fields, const QByteArray& fileField,
                const QByteArray& data) {
    // The boundary text here must match the one postForm puts in its content type, or the server
    // cannot split the parts.
    QByteArray body;
    for (const auto& [name, value] : fields)
        body += "--b0undary\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                value + "\r\n";
    // An empty field name leaves the file part out altogether, which is how the missing-file case
    // is made.
    if (!fileField.isEmpty())
        body += "--b0undary\r\nContent-Disposition: form-data; name=\"" + fileField +
                "\"; filename=\"x.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data +
                "\r\n";
    return body + "--b0undary--\r\n";
}

class UploadRoutesTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        lan = http->login("lan.tran");
        // Lan's direct conversation with Minh.
        for (const QJsonValue& v : http->get("api/conversations", lan.accessToken).array())
            if (v.toObject().value("name").toString().contains(QStringLiteral("Minh")))
                conversationId = v.toObject().value("id").toString();
        // Every test needs this id; a fatal failure here keeps the test body from running.
        ASSERT_FALSE(conversationId.isEmpty());
    }

    HttpResult postForm(const char* path, const QByteArray& body, const Session& who) {
        return http->send("POST", QString::fromLatin1(path), body, who.accessToken,
                          "multipart/form-data; boundary=b0undary", 20000);
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
    // init the id comes back empty.
    QString init(qint64 size) {
        const HttpResult r = http->post(
            "api/files/upload/init",
            {{"conversationId", conversationId}, {"fileName", "lon.bin"}, {"fileSize", size}},
            lan.accessToken);
        EXPECT_EQ(r.status, 200) << r.text().toStdString();
        EXPECT_EQ(r.object().value("chunkSize").toInteger(), kChunk);
        return r.object().value("uploadId").toString();
    }
    // The index is passed as raw bytes so that a test can send text that is no number.
    HttpResult chunk(const QString& id, const QByteArray& index, const QByteArray& data,
                     const Session& who) {
        return postForm("api/files/upload/chunk",
                        form({{"uploadId", id.toUtf8()}, {"chunkIndex", index}}, "chunk", data),
                        who);
    }
    HttpResult complete(const QString& id) {
        return http->post("api/files/upload/complete", {{"uploadId", id}}, lan.accessToken);
    }

    Session lan;
    QString conversationId;
};

TEST_F(UploadRoutesTest, ChunksMustComeInOrderAtTheAgreedSizeFromTheUploader) {
    // Needs exactly two chunks: a full one, then the remaining 10 bytes.
    const qint64 size = kChunk + 10;
    const QString id = init(size);
    const QByteArray first(kChunk, 'a');
    const Session minh = http->login("minh.le");

    // The rows share one upload and run in order. The first six must be refused without moving it
    // on, so that "first chunk" still succeeds at index 0. The last two depend on that success:
    // index 0 is then a repeat, and 11 bytes are one more than the 10 left.
    const struct {
        const char* why;
        QString id;
        QByteArray index;
        QByteArray data;
        const Session* who;
        int status;
    } cases[] = {
        {"index ahead", id, "1", first, &lan, 400},
        {"not a number", id, "zero", first, &lan, 400},
        {"short middle chunk", id, "0", QByteArray(1000, 'a'), &lan, 400},
        {"larger than a chunk", id, "0", QByteArray(kChunk + 1, 'a'), &lan, 400},
        {"someone else's upload", id, "0", first, &minh, 404},
        {"unknown upload", QStringLiteral("up-none"), "0", first, &lan, 404},
        {"first chunk", id, "0", first, &lan, 200},
        {"repeated index", id, "0", QByteArray(10, 'b'), &lan, 400},
        {"rest longer than the file", id, "1", QByteArray(11, 'b'), &lan, 400},
    };
    for (const auto& c : cases) {
        // Names the row in any failure message, since all rows share one check.
        SCOPED_TRACE(c.why);
        EXPECT_EQ(chunk(c.id, c.index, c.data, *c.who).status, c.status);
    }
    EXPECT_EQ(complete(id).status, 400);  // 10 bytes still missing
    // The early completion was refused but left the upload open, so the missing chunk can still be
    // added.
    EXPECT_EQ(chunk(id, "1", QByteArray(10, 'b'), lan).status, 200);
    const HttpResult done = complete(id);
    ASSERT_EQ(done.status, 200) << done.text().toStdString();
    EXPECT_EQ(done.object().value("sizeBytes").toInteger(), size);
    EXPECT_EQ(complete(id).status, 404);  // completed uploads are gone

    const HttpResult file = http->get(done.object().value("url").toString());
    // Compared as a plain condition, so a mismatch does not print megabytes of content.
    EXPECT_TRUE(file.body == first + QByteArray(10, 'b'));
}

TEST_F(UploadRoutesTest, RefusesOversizedSingleUploadsBadSizesAndOutsiders) {
    const HttpResult big = postForm(
        "api/files/upload",
        form({{"conversationId", conversationId.toUtf8()}}, "file", QByteArray(kChunk + 1, 'x')),
        lan);
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(postForm("api/files/upload",
                       form({{"conversationId", conversationId.toUtf8()}}, {}, {}), lan)
                  .status,
              400);  // no file

    // Zero, negative, fractional, a string, and 3 GiB (3,221,225,472 bytes, beyond a signed 32-bit
    // integer; the LL keeps the product in 64 bits). Either refusal status is accepted.
    for (const QJsonValue& size : {QJsonValue(0), QJsonValue(-5), QJsonValue(1.5), QJsonValue("9"),
                                   QJsonValue(3LL * 1024 * 1024 * 1024)}) {
        const HttpResult r = http->post(
            "api/files/upload/init",
            {{"conversationId", conversationId}, {"fileName", "a.bin"}, {"fileSize", size}},
            lan.accessToken);
        EXPECT_TRUE(r.status == 400 || r.status == 413) << r.status;
    }

    // A user outside the conversation may not upload to it.
    const Session outsider = http->login("son.phan");
    // The form is complete and the file only three bytes, so the 403 comes from who is asking.
    const HttpResult refused =
        postForm("api/files/upload",
                 form({{"conversationId", conversationId.toUtf8()}}, "file", "abc"), outsider);
    EXPECT_EQ(refused.status, 403);
}

}  // namespace
}  // namespace devserver::test
