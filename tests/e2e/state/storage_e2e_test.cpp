// The personal storage state on two devices of the same user against the devserver.
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "two_clients_fixture.h"
#include "viewmodels/message_selection_vm.h"
#include "viewmodels/storage_overview_vm.h"
#include "viewmodels/storage_vm.h"

using korvi::test::await;
using korvi::test::waitUntil;

namespace {

QStringList contentsOf(const StorageVM& vm) {
    QStringList out;
    for (const StorageItemDto& i : vm.state().items) out << i.content.value_or(QString());
    return out;
}

bool listed(const StorageVM& vm, const QString& id) {
    const auto& items = vm.state().items;
    return std::any_of(items.cbegin(), items.cend(),
                       [&](const StorageItemDto& i) { return i.id == id; });
}

const StorageItemDto* find(const StorageVM& vm, const QString& id) {
    for (const StorageItemDto& i : vm.state().items)
        if (i.id == id) return &i;
    return nullptr;
}

// lan.tran signed in on a laptop and a phone.
class StorageTwoDevices : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions o;
        o.seed = QStringLiteral("demo");
        o.testControls = true;
        server = std::make_unique<devserver::DevServer>(o);
        ASSERT_TRUE(server->start());
        laptop = std::make_unique<TestClient>(server->url());
        phone = std::make_unique<TestClient>(server->url());
        ASSERT_TRUE(laptop->signIn(QStringLiteral("lan.tran")));
        ASSERT_TRUE(phone->signIn(QStringLiteral("lan.tran")));
        a = open(*laptop);
        b = open(*phone);
        for (const ConversationDto& c : await(laptop->core->api().getConversations()))
            if (c.type == ConversationType::Direct && c.name.contains(QStringLiteral("Minh")))
                directId = c.id;
        ASSERT_FALSE(directId.isEmpty());
    }
    void TearDown() override {
        laptop.reset();
        phone.reset();
        server.reset();
    }
    static StorageVM* open(TestClient& client) {
        auto* vm = client.core->viewModels().acquire<StorageVM>();
        vm->setSearchDelay(std::chrono::milliseconds(20));
        new QAbstractItemModelTester(vm->itemsModel(),
                                     QAbstractItemModelTester::FailureReportingMode::Fatal, vm);
        QSignalSpy loaded(vm, &StorageVM::loaded);
        EXPECT_TRUE(loaded.wait(5000));
        return vm;
    }
    // Changes the filter and waits for the new first page.
    static void apply(StorageVM& vm, const std::function<void()>& change) {
        QSignalSpy loaded(&vm, &StorageVM::loaded);
        change();
        ASSERT_TRUE(loaded.wait(5000));
        ASSERT_FALSE(vm.state().error) << vm.state().error->toStdString();
    }
    MessageDto firstMessageWithFile() {
        for (const MessageDto& m : await(laptop->core->api().getMessages(directId)))
            if (!m.attachments.isEmpty() && !m.isDeleted) return m;
        return {};
    }

    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<TestClient> laptop, phone;
    StorageVM* a = nullptr;
    StorageVM* b = nullptr;
    QString directId;
};

TEST_F(StorageTwoDevices, SavedFromChatEditedTaggedTrashedRestoredAndPurgedOnBothDevices) {
    const qsizetype seeded = a->state().items.size();
    ASSERT_GT(seeded, 0);
    EXPECT_EQ(b->state().items.size(), seeded);
    // Newest at the bottom.
    EXPECT_LE(a->state().items.first().createdAt, a->state().items.last().createdAt);

    const MessageDto message = firstMessageWithFile();
    ASSERT_FALSE(message.id.isEmpty());
    const StorageItemDto saved =
        await(laptop->core->api().saveMessageToStorage(message.id, message.attachments.first().id));
    ASSERT_TRUE(waitUntil([&] { return listed(*b, saved.id) && listed(*a, saved.id); }));
    EXPECT_EQ(b->state().items.last().id, saved.id);
    EXPECT_EQ(find(*b, saved.id)->sourceConversationId, std::optional<QString>(directId));
    EXPECT_EQ(b->itemsModel()->rowAt(0)->item.id, saved.id);  // row 0 is the newest

    await(a->update(*find(*a, saved.id), QStringLiteral("Hợp đồng bản cuối"),
                    {QStringLiteral("pháp-lý")}));
    await(a->addTags({*find(*a, saved.id)}, {QStringLiteral("quan-trọng")}));
    ASSERT_TRUE(waitUntil([&] {
        const StorageItemDto* i = find(*b, saved.id);
        return i && i->tags.size() == 2 && i->content == QStringLiteral("Hợp đồng bản cuối");
    }));
    EXPECT_TRUE(find(*b, saved.id)->editedAt.has_value());

    // Into the trash on the laptop: the phone's live list drops it, its trash view shows it.
    await(a->remove(*find(*a, saved.id)));
    EXPECT_FALSE(listed(*a, saved.id));
    ASSERT_TRUE(waitUntil([&] { return !listed(*b, saved.id); }));
    apply(*b, [&] { b->setTrash(true); });
    ASSERT_TRUE(listed(*b, saved.id));
    EXPECT_TRUE(find(*b, saved.id)->isDeleted);

    // Restored on the laptop: it leaves the phone's trash view and comes back to the laptop.
    apply(*a, [&] { a->setTrash(true); });
    await(a->restore(*find(*a, saved.id)));
    ASSERT_TRUE(waitUntil([&] { return !listed(*b, saved.id); }));
    apply(*a, [&] { a->setTrash(false); });
    ASSERT_TRUE(listed(*a, saved.id));

    // Trashed and purged for ever from the phone's trash: gone on both.
    await(a->remove(*find(*a, saved.id)));
    ASSERT_TRUE(waitUntil([&] { return listed(*b, saved.id); }));
    await(b->purge(*find(*b, saved.id)));
    EXPECT_FALSE(listed(*b, saved.id));
    ASSERT_TRUE(waitUntil([&] { return !listed(*a, saved.id); }));

    // Two more in the trash, emptied from the laptop while the phone shows the trash.
    const QList<StorageItemDto> two = a->state().items.mid(0, 2);
    await(a->deleteMany(two));
    ASSERT_TRUE(waitUntil([&] { return b->state().items.size() == 2; }));
    apply(*a, [&] { a->setTrash(true); });
    EXPECT_EQ(await(a->emptyTrash()), 2);
    EXPECT_TRUE(a->state().items.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return b->state().items.isEmpty(); }));
    apply(*b, [&] { b->setTrash(false); });
    EXPECT_EQ(b->state().items.size(), seeded - 2);
}

TEST_F(StorageTwoDevices, FiltersAndSearchListWhatTheServerHolds) {
    // The seed: a PDF with a note, a picture, a link note and two plain notes, two tagged
    // "công-việc".
    apply(*a, [&] { a->setTypes({"pdf", "word", "excel", "powerPoint"}); });
    EXPECT_EQ(contentsOf(*a), QStringList{QStringLiteral("Tài liệu họp khách hàng")});
    EXPECT_TRUE(a->hasConditions());

    apply(*a, [&] { a->clearConditions(); });
    apply(*a, [&] { a->toggleTag(QStringLiteral("công-việc")); });
    EXPECT_EQ(a->state().items.size(), 2);
    apply(*a, [&] { a->setTypes({"link"}); });
    EXPECT_EQ(contentsOf(*a), QStringList{QStringLiteral("Tham khảo: https://doc.qt.io/qt-6/")});

    // Today only: from today's midnight, no end.
    apply(*a, [&] { a->clearConditions(); });
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    apply(*a, [&] { a->setDates(midnight, QVariant(), QStringLiteral("Hôm nay")); });
    EXPECT_EQ(contentsOf(*a), QStringList{QStringLiteral("Gọi lại cho anh Hùng lúc 3 giờ chiều.")});
    // A range that ended yesterday leaves today's note out.
    apply(*a, [&] {
        a->setDates(midnight.addDays(-3), midnight, QStringLiteral("dd/MM/yyyy - dd/MM/yyyy"));
    });
    EXPECT_FALSE(contentsOf(*a).contains(QStringLiteral("Gọi lại cho anh Hùng lúc 3 giờ chiều.")));
    EXPECT_FALSE(a->state().items.isEmpty());

    // The search runs on the server once typing pauses; only the last text counts.
    apply(*a, [&] { a->clearConditions(); });
    QSignalSpy loaded(a, &StorageVM::loaded);
    a->search(QStringLiteral("tea"));
    a->search(QStringLiteral("TEAM build"));
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(contentsOf(*a), QStringList{QStringLiteral("Ảnh buổi team building")});
    EXPECT_EQ(a->state().filter.query, QStringLiteral("TEAM build"));
    EXPECT_EQ(loaded.size(), 1);

    // With a condition set, an item saved elsewhere is not listed (it might not match) while one
    // created here is.
    const StorageItemDto elsewhere =
        await(phone->core->api().createStorageItem({}, QStringLiteral("ghi chú khác"), {}));
    await(a->send(QStringLiteral("ghi chú ở đây")));
    ASSERT_TRUE(waitUntil([&] { return listed(*b, elsewhere.id); }));
    EXPECT_FALSE(listed(*a, elsewhere.id));
    EXPECT_TRUE(contentsOf(*a).contains(QStringLiteral("ghi chú ở đây")));

    // The overview counts the tags.
    auto* overview = laptop->core->viewModels().acquire<StorageOverviewVM>();
    QSignalSpy overviewLoaded(overview, &StorageOverviewVM::loaded);
    ASSERT_TRUE(overviewLoaded.wait(5000));
    ASSERT_FALSE(overview->tagList().isEmpty());
    EXPECT_EQ(overview->tagList().first().name, QStringLiteral("công-việc"));
    EXPECT_EQ(overview->tagList().first().count, 2);
    EXPECT_GT(overview->usage().quotaBytes, 0);
}

TEST_F(StorageTwoDevices, NotesFilesAndTagsBecomeItemsAndAQuotaRefusalLeavesNothingHalfMade) {
    a->setPendingTags({QStringLiteral("dự-án")});
    EXPECT_EQ(a->addPendingFiles({UploadSource::fromBytes("a.pdf", QByteArray(3000, 'a')),
                                  UploadSource::fromBytes("b.png", QByteArray(100, 'b')),
                                  UploadSource::fromBytes("c.docx", QByteArray(200, 'c'))}),
              3);
    const qsizetype before = a->state().items.size();
    QList<double> progress;
    QObject::connect(a, &StorageVM::stateChanged, a, [&] {
        if (a->state().uploadProgress) progress << *a->state().uploadProgress;
    });
    await(a->send(QStringLiteral("  Bộ hồ sơ  ")));
    // One item per document, then the picture with the note.
    ASSERT_EQ(a->state().items.size(), before + 3);
    const QList<StorageItemDto> made = a->state().items.mid(before);
    EXPECT_EQ(made[0].files.first().fileName, "a.pdf");
    EXPECT_EQ(made[1].files.first().fileName, "c.docx");
    EXPECT_EQ(made[2].files.first().fileName, "b.png");
    EXPECT_EQ(made[2].content, std::optional<QString>(QStringLiteral("Bộ hồ sơ")));
    EXPECT_FALSE(made[0].content.has_value());
    for (const StorageItemDto& i : made) EXPECT_EQ(i.tags, QStringList{QStringLiteral("dự-án")});
    EXPECT_TRUE(a->state().pendingFiles.isEmpty());
    EXPECT_TRUE(a->state().pendingTags.isEmpty());
    EXPECT_FALSE(a->state().uploadProgress.has_value());
    EXPECT_TRUE(progress.contains(0.0));
    ASSERT_TRUE(waitUntil([&] { return b->state().items.size() == before + 3; }));

    // Room for one more small file, not for the large one that follows it.
    const qint64 used = await(laptop->core->api().getStorageUsage()).usedBytes;
    server->setStorageQuota(laptop->userId(), used + 500);
    a->setPendingTags({QStringLiteral("lớn")});
    a->addPendingFiles({UploadSource::fromBytes("nhỏ.txt", QByteArray(400, 'n')),
                        UploadSource::fromBytes("lớn.zip", QByteArray(5000, 'z'))});
    try {
        await(a->send(QStringLiteral("không vừa")));
        ADD_FAILURE() << "the quota did not refuse";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Kho cá nhân không đủ dung lượng để lưu file này"));
    }
    // The small file's item exists; the refused file and the tags are back in the composer.
    ASSERT_EQ(a->state().items.size(), before + 4);
    EXPECT_EQ(a->state().items.last().files.first().fileName, QStringLiteral("nhỏ.txt"));
    ASSERT_EQ(a->state().pendingFiles.size(), 1);
    EXPECT_EQ(a->state().pendingFiles.first().name, QStringLiteral("lớn.zip"));
    EXPECT_EQ(a->state().pendingTags, QStringList{QStringLiteral("lớn")});
    EXPECT_FALSE(a->state().uploadProgress.has_value());
    // The server keeps nothing of the refused file, and the other device sees no extra item.
    EXPECT_EQ(await(laptop->core->api().getStorageUsage()).usedBytes, used + 400);
    StorageFilter all;
    EXPECT_EQ(await(phone->core->api().getStorageItems(all)).items.size(), before + 4);

    // The tray holds at most thirty files.
    a->clearPendingFiles();
    QList<UploadSource> many;
    for (int i = 0; i < 40; ++i) many << UploadSource::fromBytes(QString::number(i), "x");
    EXPECT_EQ(a->addPendingFiles(many), 30);
    EXPECT_EQ(a->addPendingFiles(many), 0);
}

TEST_F(StorageTwoDevices, ForwardedItemsArriveInTheConversation) {
    const StorageItemDto note =
        await(laptop->core->api().createStorageItem({}, QStringLiteral("Ghi chú gửi đi"), {}));
    EXPECT_TRUE(await(a->forward(note, directId, QStringLiteral("Xem giúp nhé"))));
    const MessageDto withFile = firstMessageWithFile();
    const StorageItemDto file = await(
        laptop->core->api().saveMessageToStorage(withFile.id, withFile.attachments.first().id));
    EXPECT_TRUE(await(a->forward(file, directId, QStringLiteral("Tệp đây"))));
    QList<MessageDto> after;
    ASSERT_TRUE(waitUntil([&] {
        after = await(laptop->core->api().getMessages(directId));
        return after.size() >= 3 && after.first().attachments.size() == 1;
    }));
    // Newest first.
    const MessageDto& last = after.first();
    EXPECT_EQ(last.attachments.size(), 1);
    EXPECT_EQ(last.attachments.first().fileName, withFile.attachments.first().fileName);
    EXPECT_EQ(last.caption.value_or(last.content), QStringLiteral("Tệp đây"));
    EXPECT_EQ(after[1].content, QStringLiteral("Xem giúp nhé"));
    EXPECT_EQ(after[2].content, QStringLiteral("Ghi chú gửi đi"));
}

}  // namespace
