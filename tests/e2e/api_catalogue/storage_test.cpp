// Personal storage and library operations. The test answers the routes itself, with the answers
// each case needs, and reads what the client sent.
#include <QTimeZone>
#include <functional>

#include "route_spy.h"

using korvi::test::await;

namespace {

const QByteArray kItem = R"({"id": "s-1", "content": "ghi chú", "createdAt": "2026-03-01T03:00:00Z",
                             "files": [], "tags": ["a"]})";

QDateTime utc(int day, int hour) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0), Qt::UTC);
}

}  // namespace

using StorageTest = CatalogueFixture;

TEST_F(StorageTest, StoragePageSendsTheFilterAndReadsHasMoreOnlyWhenExactlyTrue) {
    auto items = spy("GET", QStringLiteral("api/storage/items"));
    StorageFilter filter;
    filter.query = QStringLiteral("  C++ & 50%  ");
    filter.types = {QStringLiteral("image"), QStringLiteral("video")};
    filter.tags = {QString::fromUtf8("việc"), QStringLiteral("a,b")};
    filter.from = utc(1, 0).toLocalTime();
    filter.to = utc(8, 0).toLocalTime();
    filter.dateLabel = QStringLiteral("Tuần này");
    filter.trash = true;

    const struct {
        const char* hasMore;
        bool expected;
    } cases[] = {{"true", true}, {"\"true\"", false}, {"1", false}, {"null", false}};
    for (const auto& c : cases) {
        items->answer = devserver::HttpResponse::json(QByteArray(R"({"items": [)") + kItem +
                                                      "], \"hasMore\": " + c.hasMore + "}");
        const StoragePage page = await(api->getStorageItems(filter, utc(5, 12)));
        EXPECT_EQ(page.hasMore, c.expected) << c.hasMore;
        ASSERT_EQ(page.items.size(), 1);
        EXPECT_EQ(page.items.first().tags, QStringList{"a"});
    }
    EXPECT_EQ(items->query("pageSize"), QStringLiteral("50"));
    EXPECT_EQ(items->query("before"), QStringLiteral("2026-03-05T12:00:00.000Z"));
    EXPECT_EQ(items->query("q"), QStringLiteral("C++ & 50%"));
    EXPECT_EQ(items->query("types"), QStringLiteral("image,video"));
    EXPECT_EQ(items->query("tags"), QString::fromUtf8("việc,a,b"));
    EXPECT_EQ(items->query("from"), QStringLiteral("2026-03-01T00:00:00.000Z"));
    EXPECT_EQ(items->query("to"), QStringLiteral("2026-03-08T00:00:00.000Z"));
    EXPECT_EQ(items->query("trash"), QStringLiteral("true"));
    EXPECT_FALSE(items->last().query.hasQueryItem(QStringLiteral("dateLabel")));

    // An empty filter sends only the page size; an answer without items is an empty page.
    items->answer = devserver::HttpResponse::json("{}");
    const StoragePage empty = await(api->getStorageItems(StorageFilter{}));
    EXPECT_EQ(items->last().query.toString(), QStringLiteral("pageSize=50"));
    EXPECT_FALSE(empty.hasMore);
    EXPECT_TRUE(empty.items.isEmpty());
}

TEST_F(StorageTest, LibraryPageSendsKindSizeAndFilter) {
    auto library = spy("GET", QStringLiteral("api/conversations/c-1/library"),
                       R"({"items": [{"id": "m-1", "content": "xem https://a.vn",
                                      "url": "https://a.vn"}]})");
    LibraryFilter filter;
    filter.senderId = QStringLiteral("u-2");
    filter.from = utc(1, 0);
    filter.fileType = QStringLiteral("pdf");
    filter.query = QStringLiteral("   ");
    const LibraryPage page =
        await(api->getLibrary(QStringLiteral("c-1"), LibraryKind::Link, filter, 3, utc(2, 0)));
    EXPECT_FALSE(page.hasMore);  // absent
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.first().message.id, QStringLiteral("m-1"));
    EXPECT_EQ(page.items.first().url, QStringLiteral("https://a.vn"));
    EXPECT_EQ(library->last().query.toString(QUrl::FullyDecoded),
              QStringLiteral("kind=link&pageSize=3&before=2026-03-02T00:00:00.000Z&senderId=u-2"
                             "&from=2026-03-01T00:00:00.000Z&fileType=pdf"));

    // A server reads a bare "+" as a blank: the text must reach it as typed.
    filter.query = QStringLiteral("C++ & 50%");
    await(api->getLibrary(QStringLiteral("c-1"), LibraryKind::File, filter, 3));
    EXPECT_EQ(library->query("q"), QStringLiteral("C++ & 50%"));
}

TEST_F(StorageTest, ItemOperationsSendTheirBodiesAndNeedAnItemBack) {
    StorageUploadDto upload;
    upload.fileKey = QStringLiteral("k-1");
    upload.fileName = QStringLiteral("a.pdf");
    upload.contentType = QStringLiteral("application/pdf");
    const struct {
        const char* path;
        std::function<QCoro::Task<StorageItemDto>(ApiService&)> call;
        const char* body;
        const char* fallback;
    } cases[] = {
        {"api/storage/items",
         [&](ApiService& a) { return a.createStorageItem({upload}, std::nullopt); },
         R"({"content":null,"files":[{"contentType":"application/pdf","durationMs":null,)"
         R"("fileKey":"k-1","fileName":"a.pdf","waveform":null}],"tags":[]})",
         "Lỗi lưu vào kho"},
        {"api/storage/items/s-1/update",
         [](ApiService& a) {
             return a.updateStorageItem(QStringLiteral("s-1"), QStringLiteral("mới"), {"x"});
         },
         R"({"content":"mới","tags":["x"]})", "Lỗi cập nhật dữ liệu"},
        {"api/storage/items/s-1/delete",
         [](ApiService& a) { return a.deleteStorageItem(QStringLiteral("s-1")); }, "",
         "Lỗi xoá dữ liệu"},
        {"api/storage/items/s-1/restore",
         [](ApiService& a) { return a.restoreStorageItem(QStringLiteral("s-1")); }, "",
         "Lỗi khôi phục dữ liệu"},
        {"api/storage/from-message",
         [](ApiService& a) { return a.saveMessageToStorage(QStringLiteral("m-1")); },
         R"({"attachmentId":null,"messageId":"m-1"})", "Lỗi lưu vào kho"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto route = spy("POST", QString::fromUtf8(c.path), kItem);
        EXPECT_EQ(await(c.call(*api)).id, QStringLiteral("s-1"));
        EXPECT_EQ(route->last().body, QByteArray(c.body));
        route->answer = devserver::HttpResponse::noContent();
        EXPECT_EQ(failure(c.call(*api)), QString::fromUtf8(c.fallback));
        route->answer = devserver::HttpResponse::json("{}");
        EXPECT_EQ(failure(c.call(*api)), QString::fromUtf8(c.fallback));
    }
}

TEST_F(StorageTest, CopyToChatAndBatchesKeepTheServersOrder) {
    auto toChat =
        spy("POST", QStringLiteral("api/storage/items/s-1/to-chat"),
            R"([{"id": "a-2", "fileName": "b.png"}, {"id": "a-1", "fileName": "a.pdf"}])");
    const QList<AttachmentDto> copied =
        await(api->copyStorageItemToChat(QStringLiteral("s-1"), QStringLiteral("c-1")));
    EXPECT_EQ(toChat->last().body, QByteArray(R"({"conversationId":"c-1","fileId":null})"));
    ASSERT_EQ(copied.size(), 2);
    EXPECT_EQ(copied[0].id, QStringLiteral("a-2"));
    await(api->copyStorageItemToChat(QStringLiteral("s-1"), QStringLiteral("c-1"),
                                     QStringLiteral("f-1")));
    EXPECT_EQ(toChat->body().value("fileId").toString(), QStringLiteral("f-1"));

    const QByteArray twoItems = R"([{"id": "s-2"}, {"id": "s-1"}])";
    auto remove = spy("POST", QStringLiteral("api/storage/batch/delete"), twoItems);
    auto restore = spy("POST", QStringLiteral("api/storage/batch/restore"), twoItems);
    auto tag = spy("POST", QStringLiteral("api/storage/batch/tags"), twoItems);
    auto purge = spy("POST", QStringLiteral("api/storage/batch/purge"));
    const QStringList ids{"s-1", "s-2"};
    const QList<StorageItemDto> results[] = {await(api->deleteStorageItems(ids)),
                                             await(api->restoreStorageItems(ids)),
                                             await(api->addStorageTags(ids, {"t"}))};
    for (const QList<StorageItemDto>& changed : results) {
        ASSERT_EQ(changed.size(), 2);
        EXPECT_EQ(changed[0].id, QStringLiteral("s-2"));
    }
    await(api->purgeStorageItems(ids));
    for (const auto& route : {remove, restore, purge})
        EXPECT_EQ(route->last().body, QByteArray(R"({"itemIds":["s-1","s-2"]})"));
    EXPECT_EQ(tag->last().body, QByteArray(R"({"itemIds":["s-1","s-2"],"tags":["t"]})"));
}

TEST_F(StorageTest, EmptyTrashReadsThePurgedCount) {
    auto trash = spy("POST", QStringLiteral("api/storage/trash/empty"));
    const struct {
        const char* answer;
        qint64 purged;
    } cases[] = {{R"({"purged": "7"})", 7},
                 {R"({"purged": 3})", 3},
                 {"{}", 0},
                 {R"({"purged": "bảy"})", 0},
                 {"", 0}};
    for (const auto& c : cases) {
        trash->answer = *c.answer ? devserver::HttpResponse::json(c.answer)
                                  : devserver::HttpResponse::noContent();
        EXPECT_EQ(await(api->emptyStorageTrash()), c.purged) << c.answer;
    }
}

TEST_F(StorageTest, TagsAndUsage) {
    spy("GET", QStringLiteral("api/storage/tags"), R"([{"name": "việc", "count": 2}])");
    spy("GET", QStringLiteral("api/storage/usage"), R"({"usedBytes": 10, "quotaBytes": "100"})");
    const QList<StorageTagDto> tags = await(api->getStorageTags());
    ASSERT_EQ(tags.size(), 1);
    EXPECT_EQ(tags.first().count, 2);
    const StorageUsageDto usage = await(api->getStorageUsage());
    EXPECT_EQ(usage.usedBytes, 10);
    EXPECT_EQ(usage.quotaBytes, 100);
    EXPECT_EQ(usage.trashDays, StorageUsageDto::kDefaultTrashDays);
}
