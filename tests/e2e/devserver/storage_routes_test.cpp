// Personal storage routes with their refusals, and the events they send to the owner's devices.
#include <QUrlQuery>

#include "devserver_fixture.h"
#include "server_state.h"

namespace devserver::test {
namespace {

QByteArray formBody(const QList<std::tuple<QString, QString, QByteArray>>& fields) {
    QByteArray body;
    for (const auto& [name, fileName, data] : fields) {
        body += "--b0undary\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() + "\"";
        if (!fileName.isEmpty()) body += "; filename=\"" + fileName.toUtf8() + "\"";
        body += "\r\n\r\n" + data + "\r\n";
    }
    return body + "--b0undary--\r\n";
}

class StorageRoutesTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        lan = http->login("lan.tran");
        // Start from an empty storage rather than the demo's items.
        QStringList seeded;
        for (const StorageItem* i : server->state().storage.itemsOf(lan.userId)) seeded << i->id;
        for (const QString& id : seeded) server->state().storage.remove(id);
        phone = connect(lan);
        laptop = connect(lan);
        minh = http->login("minh.le");
        minhHub = connect(minh);
    }
    HttpResult upload(const QString& name, const QByteArray& data) {
        return http->send("POST", "api/storage/upload", formBody({{"file", name, data}}),
                          lan.accessToken, "multipart/form-data; boundary=b0undary");
    }
    QJsonObject create(const QJsonValue& content, const QStringList& tags,
                       const QJsonArray& files = {}) {
        const HttpResult r = http->post(
            "api/storage/items",
            {{"content", content}, {"files", files}, {"tags", QJsonArray::fromStringList(tags)}},
            lan.accessToken);
        EXPECT_EQ(r.status, 200) << r.text().toStdString();
        return r.object();
    }
    QStringList contents(const QString& query) {
        QStringList out;
        const QJsonObject page = http->get("api/storage/items?" + query, lan.accessToken).object();
        for (const QJsonValue& v : page.value("items").toArray())
            out << v.toObject().value("content").toString();
        return out;
    }
    QStringList savedIds(const HubPeer& peer) {
        QStringList out;
        for (const QJsonArray& a : peer.events("StorageItemSaved"))
            out << a.at(0).toObject().value("id").toString();
        return out;
    }
    qint64 used() {
        return qint64(
            http->get("api/storage/usage", lan.accessToken).object().value("usedBytes").toDouble());
    }

    Session lan, minh;
    std::unique_ptr<HubPeer> phone, laptop, minhHub;
};

TEST_F(StorageRoutesTest, CreatedItemsAreListedNewestFirstFilteredAndPagedAndReachEveryDevice) {
    const HttpResult file = upload("báo cáo.pdf", QByteArray(3000, 'p'));
    ASSERT_EQ(file.status, 200) << file.text().toStdString();
    EXPECT_EQ(file.object().value("sizeBytes").toInt(), 3000);
    const QJsonObject pdf = create(QJsonValue::Null, {"##Dự-án ", "dự-án", "Q3"},
                                   {QJsonObject{{"fileKey", file.object().value("fileKey")},
                                                {"fileName", "báo cáo.pdf"},
                                                {"contentType", "application/pdf"},
                                                {"durationMs", QJsonValue::Null},
                                                {"waveform", QJsonValue::Null}}});
    // Tags are normalised and repeats (ignoring case) dropped.
    EXPECT_EQ(pdf.value("tags").toArray(), QJsonArray({"Dự-án", "Q3"}));
    EXPECT_TRUE(pdf.value("content").isNull());
    EXPECT_TRUE(pdf.value("files").toArray().at(0).toObject().value("url").toString().startsWith(
        server->url().toString()));
    create("Đọc https://qt.io trước thứ Sáu", {"q3"});
    create("Mua cà phê", {});

    // A file key is used once.
    const HttpResult again = http->post(
        "api/storage/items",
        {{"content", "x"},
         {"files", QJsonArray{QJsonObject{{"fileKey", file.object().value("fileKey")}}}}},
        lan.accessToken);
    EXPECT_EQ(again.status, 400);

    const struct {
        QString query;
        QStringList expected;
    } cases[] = {
        {"types=pdf,word,excel,powerPoint", {""}},
        {"types=link", {"Đọc https://qt.io trước thứ Sáu"}},
        {"types=note", {"Mua cà phê", "Đọc https://qt.io trước thứ Sáu"}},
        {"tags=Q3", {"Đọc https://qt.io trước thứ Sáu", ""}},
        {"tags=q3,dự-án", {""}},
        {"q=C%C3%80%20PH%C3%8A", {"Mua cà phê"}},
        {"q=b%C3%A1o%20c%C3%A1o", {""}},
        {"q=%23q3&types=note", {"Đọc https://qt.io trước thứ Sáu"}},
        {"trash=true&tags=q3", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(contents(c.query).mid(0, c.expected.size() + 1), c.expected)
            << c.query.toStdString();

    // Pages: newest first, "hasMore" while older items remain, "before" continues without overlap.
    const QJsonObject first = http->get("api/storage/items?pageSize=2", lan.accessToken).object();
    EXPECT_TRUE(first.value("hasMore").toBool());
    const QJsonArray items = first.value("items").toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).toObject().value("content").toString(), "Mua cà phê");
    const QString before = items.at(1).toObject().value("createdAt").toString();
    const QJsonObject next =
        http->get("api/storage/items?pageSize=2&before=" + QUrl::toPercentEncoding(before),
                  lan.accessToken)
            .object();
    EXPECT_EQ(next.value("items").toArray().at(0).toObject().value("id"), pdf.value("id"));

    // A date range: "to" is exclusive; every item here was made now.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto range = [&](const QDateTime& from, const QDateTime& to) {
        QUrlQuery q;
        q.addQueryItem("from", from.toString(Qt::ISODateWithMs));
        q.addQueryItem("to", to.toString(Qt::ISODateWithMs));
        q.addQueryItem("tags", "q3");
        return contents(q.toString(QUrl::FullyEncoded)).size();
    };
    EXPECT_EQ(range(now.addSecs(-60), now.addSecs(60)), 2);
    EXPECT_EQ(range(now.addSecs(-3600), now.addSecs(-60)), 0);
    EXPECT_EQ(http->get("api/storage/items?types=image,bogus", lan.accessToken).status, 400);

    ASSERT_TRUE(phone->waitEvent("StorageItemSaved", 3));
    ASSERT_TRUE(laptop->waitEvent("StorageItemSaved", 3));
    EXPECT_EQ(savedIds(*phone), savedIds(*laptop));
    HubPeer::settle();
    EXPECT_TRUE(minhHub->events("StorageItemSaved").isEmpty());

    // Tag counts cover live items, most used first.
    const QJsonArray tags = http->get("api/storage/tags", lan.accessToken).array();
    EXPECT_EQ(tags.at(0).toObject().value("name").toString(), "Q3");
    EXPECT_EQ(tags.at(0).toObject().value("count").toInt(), 2);
}

TEST_F(StorageRoutesTest, TrashRestorePurgeAndEmptyReachBothDevicesAndOldTrashExpires) {
    const QString a = create("một", {}).value("id").toString();
    const QString b = create("hai", {}).value("id").toString();
    const QString c = create("ba", {}).value("id").toString();
    ASSERT_TRUE(laptop->waitEvent("StorageItemSaved", 3));

    const HttpResult deleted =
        http->post("api/storage/items/" + a + "/delete", {}, lan.accessToken);
    EXPECT_TRUE(deleted.object().value("isDeleted").toBool());
    EXPECT_TRUE(deleted.object().value("deletedAt").isString());
    const QJsonArray batch =
        http->post("api/storage/batch/delete", {{"itemIds", QJsonArray{c, b}}}, lan.accessToken)
            .array();
    ASSERT_EQ(batch.size(), 2);
    EXPECT_EQ(batch.at(0).toObject().value("id").toString(), c);  // the order asked
    EXPECT_EQ(contents("trash=true"), QStringList({"ba", "hai", "một"}));
    EXPECT_TRUE(contents("").filter(QRegularExpression("^(một|hai|ba)$")).isEmpty());

    http->post("api/storage/batch/restore", {{"itemIds", QJsonArray{b}}}, lan.accessToken);
    EXPECT_EQ(http->post("api/storage/items/" + a + "/purge", {}, lan.accessToken).status, 204);
    EXPECT_EQ(http->post("api/storage/trash/empty", {}, lan.accessToken).object().value("purged"),
              1);
    EXPECT_TRUE(contents("trash=true").isEmpty());
    ASSERT_TRUE(phone->waitEvent("StorageItemPurged", 2));
    ASSERT_TRUE(laptop->waitEvent("StorageItemPurged", 2));
    EXPECT_EQ(laptop->events("StorageItemPurged").at(1).at(0).toString(), c);
    // The restored item came back to both devices as not deleted.
    const QJsonObject last = laptop->events("StorageItemSaved").last().at(0).toObject();
    EXPECT_EQ(last.value("id").toString(), b);
    EXPECT_FALSE(last.value("isDeleted").toBool());

    // Someone else's item, or an unknown one in a batch, is not found.
    EXPECT_EQ(http->post("api/storage/items/" + b + "/delete", {}, minh.accessToken).status, 404);
    EXPECT_EQ(
        http->post("api/storage/batch/purge", {{"itemIds", QJsonArray{b, "nope"}}}, lan.accessToken)
            .status,
        404);
    EXPECT_EQ(contents("q=hai"), QStringList{"hai"});

    // Thirty days after moving to the trash an item is gone.
    http->post("api/storage/items/" + b + "/delete", {}, lan.accessToken);
    server->shiftClock(31LL * 24 * 3600 * 1000);
    EXPECT_TRUE(contents("trash=true").isEmpty());
}

TEST_F(StorageRoutesTest, UploadsBeyondTheQuotaAreRefusedAndLeaveNothingBehind) {
    server->setStorageQuota(lan.userId, used() + 5000);
    const qint64 before = used();
    ASSERT_EQ(upload("a.bin", QByteArray(4000, 'a')).status, 200);
    EXPECT_EQ(used(), before + 4000);  // a waiting upload counts
    const HttpResult refused = upload("b.bin", QByteArray(2000, 'b'));
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(refused.text(), QStringLiteral("Kho cá nhân không đủ dung lượng để lưu file này"));
    const HttpResult init = http->post(
        "api/storage/upload/init",
        {{"fileName", "c.bin"}, {"contentType", "application/octet-stream"}, {"fileSize", 2000}},
        lan.accessToken);
    EXPECT_EQ(init.status, 413);
    EXPECT_EQ(used(), before + 4000);
    const QJsonObject usage = http->get("api/storage/usage", lan.accessToken).object();
    EXPECT_EQ(qint64(usage.value("quotaBytes").toDouble()), before + 5000);
    EXPECT_EQ(usage.value("trashDays").toInt(), 30);
}

TEST_F(StorageRoutesTest, ChunkedUploadsTakeTheirChunksInOrder) {
    const QJsonObject init = http->post("api/storage/upload/init",
                                        {{"fileName", "lớn.zip"},
                                         {"contentType", "application/zip"},
                                         {"fileSize", 1500000}},
                                        lan.accessToken)
                                 .object();
    const QString id = init.value("uploadId").toString();
    const int chunk = init.value("chunkSize").toInt();
    ASSERT_GT(chunk, 0);
    auto send = [&](int index, const QByteArray& data) {
        return http
            ->send("POST", "api/files/upload/chunk",
                   formBody({{"chunk", "chunk.bin", data},
                             {"uploadId", {}, id.toUtf8()},
                             {"chunkIndex", {}, QByteArray::number(index)}}),
                   lan.accessToken, "multipart/form-data; boundary=b0undary")
            .status;
    };
    EXPECT_EQ(send(1, "x"), 400);  // out of order
    EXPECT_EQ(send(0, QByteArray(chunk, 'z')), 204);
    EXPECT_EQ(http->post("api/storage/upload/complete", {{"uploadId", id}}, lan.accessToken).status,
              400);  // short
    const QJsonObject again =
        http->post("api/storage/upload/init", {{"fileName", "lớn.zip"}, {"fileSize", chunk + 10}},
                   lan.accessToken)
            .object();
    const QString id2 = again.value("uploadId").toString();
    auto send2 = [&](int index, const QByteArray& data) {
        return http
            ->send("POST", "api/files/upload/chunk",
                   formBody({{"chunk", "chunk.bin", data},
                             {"uploadId", {}, id2.toUtf8()},
                             {"chunkIndex", {}, QByteArray::number(index)}}),
                   lan.accessToken, "multipart/form-data; boundary=b0undary")
            .status;
    };
    EXPECT_EQ(send2(0, QByteArray(chunk, 'z')), 204);
    EXPECT_EQ(send2(1, QByteArray(10, 'y')), 204);
    const QJsonObject done =
        http->post("api/storage/upload/complete", {{"uploadId", id2}}, lan.accessToken).object();
    EXPECT_EQ(done.value("sizeBytes").toInt(), chunk + 10);
    EXPECT_EQ(done.value("fileName").toString(), QStringLiteral("lớn.zip"));
    const QJsonObject item =
        create(QJsonValue::Null, {}, {QJsonObject{{"fileKey", done.value("fileKey")}}});
    const QString url = item.value("files").toArray().at(0).toObject().value("url").toString();
    EXPECT_EQ(http->get(QUrl(url).path().mid(1)).body.size(), chunk + 10);
    EXPECT_EQ(contents("types=archive").size(), 1);
}

TEST_F(StorageRoutesTest, MessagesAreSavedFromChatsAndItemsSentBackAsAttachments) {
    const QString direct = directLanMinh(lan);
    const QJsonArray history =
        http->get("api/conversations/" + direct + "/messages?pageSize=200", lan.accessToken)
            .array();
    QJsonObject withFile, withText;
    for (const QJsonValue& v : history) {
        const QJsonObject m = v.toObject();
        if (m.value("isDeleted").toBool()) continue;
        if (m.value("attachments").toArray().size() > 0 && withFile.isEmpty()) withFile = m;
        if (m.value("type").toInt() == 0 && withText.isEmpty()) withText = m;
    }
    ASSERT_FALSE(withFile.isEmpty());
    const QJsonObject attachment = withFile.value("attachments").toArray().at(0).toObject();

    const HttpResult saved =
        http->post("api/storage/from-message",
                   {{"messageId", withFile.value("id")}, {"attachmentId", attachment.value("id")}},
                   lan.accessToken);
    ASSERT_EQ(saved.status, 200) << saved.text().toStdString();
    const QJsonObject item = saved.object();
    EXPECT_EQ(item.value("sourceConversationId").toString(), direct);
    EXPECT_EQ(item.value("sourceMessageId"), withFile.value("id"));
    EXPECT_EQ(item.value("files").toArray().size(), 1);
    EXPECT_EQ(item.value("files").toArray().at(0).toObject().value("fileName"),
              attachment.value("fileName"));
    ASSERT_TRUE(laptop->waitEvent("StorageItemSaved"));
    EXPECT_EQ(laptop->events("StorageItemSaved").last().at(0).toObject().value("id"),
              item.value("id"));

    const QJsonObject note =
        http->post("api/storage/from-message",
                   {{"messageId", withText.value("id")}, {"attachmentId", QJsonValue::Null}},
                   lan.accessToken)
            .object();
    EXPECT_EQ(note.value("content"), withText.value("content"));

    // Someone outside the conversation cannot save from it.
    const Session mai = http->login("mai.pham");
    EXPECT_EQ(http->post("api/storage/from-message", {{"messageId", withText.value("id")}},
                         mai.accessToken)
                  .status,
              403);

    const QString itemId = item.value("id").toString();
    const QJsonArray copies =
        http->post("api/storage/items/" + itemId + "/to-chat",
                   {{"conversationId", direct}, {"fileId", QJsonValue::Null}}, lan.accessToken)
            .array();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies.at(0).toObject().value("url"), attachment.value("url"));
    EXPECT_EQ(http->post("api/storage/items/" + note.value("id").toString() + "/to-chat",
                         {{"conversationId", direct}}, lan.accessToken)
                  .status,
              400);  // a note has no files
    EXPECT_EQ(http->post("api/storage/items/" + itemId + "/to-chat", {{"conversationId", "nope"}},
                         lan.accessToken)
                  .status,
              404);
}

}  // namespace
}  // namespace devserver::test
