// A conversation's library lists against the devserver: each filter, paging, live changes and
// the short previews of the information panel.
#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QSignalSpy>

#include "server_state.h"
#include "two_clients_fixture.h"
#include "viewmodels/library_vm.h"
#include "viewmodels/message_forwarding.h"

using korvi::test::await;
using korvi::test::waitUntil;

namespace {

QStringList namesOf(const LibraryVM& vm) {
    QStringList out;
    for (const LibraryItem& i : vm.state().items)
        out << (i.url ? *i.url : i.message.attachments.value(0).fileName);
    return out;
}

// A group of lan.tran (a) and minh.le (b) with a known history: message i at minute i.
class LibraryTest : public TwoClients {
protected:
    void SetUp() override {
        TwoClients::SetUp();
        devserver::Store& store = server->state().store;
        devserver::Conversation c;
        c.name = QStringLiteral("Thư viện dự án");
        c.members = {devserver::Member(a->userId(), true, true), devserver::Member(b->userId())};
        groupId = store.addConversation(c).id;
        text(1, a->userId(), "Tài liệu: https://docs.example/a và https://wiki.example/b");
        file(2, b->userId(), "report.pdf", "application/pdf");
        file(3, a->userId(), "plan.docx", "application/octet-stream");
        file(4, b->userId(), "data.xlsx", "application/octet-stream");
        file(5, a->userId(), "clip.mp4", "video/mp4");
        file(6, b->userId(), "archive.zip", "application/zip");
        for (int i = 0; i < 70; ++i)
            file(10 + i, i % 2 ? b->userId() : a->userId(), QStringLiteral("anh-%1.png").arg(i),
                 "image/png");
    }
    QDateTime minute(int i) const {
        return QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC).addSecs(60 * i);
    }
    devserver::Message& add(int at, const QString& sender, devserver::Message m) {
        m.conversationId = groupId;
        m.senderId = sender;
        m.sentAt = minute(at);
        return server->state().store.appendMessage(std::move(m));
    }
    void text(int at, const QString& sender, const QString& content) {
        devserver::Message m;
        m.content = content;
        add(at, sender, m);
    }
    void file(int at, const QString& sender, const QString& name, const QString& type) {
        devserver::Message m;
        m.type = devserver::kFile;
        m.content = name;
        m.attachments.append(
            devserver::Attachment{"a-" + name, name, type, "api/files/none", 1000, {}, {}});
        add(at, sender, m);
    }
    // The view model of the key, after its first page.
    LibraryVM* open(TestClient& client, LibraryKind kind, bool preview = false) {
        auto* vm =
            client.core->viewModels().acquire<LibraryVM>(LibraryVM::keyOf(groupId, kind, preview));
        EXPECT_NE(vm, nullptr);
        if (!vm) return nullptr;
        vm->setSearchDelay(std::chrono::milliseconds(20));
        new QAbstractItemModelTester(vm->groups(),
                                     QAbstractItemModelTester::FailureReportingMode::Fatal, vm);
        QSignalSpy loaded(vm, &LibraryVM::loaded);
        EXPECT_TRUE(loaded.wait(5000));
        return vm;
    }
    static void apply(LibraryVM& vm, const std::function<void()>& change) {
        QSignalSpy loaded(&vm, &LibraryVM::loaded);
        change();
        ASSERT_TRUE(loaded.wait(5000));
        ASSERT_FALSE(vm.state().error) << vm.state().error->toStdString();
    }

    QString groupId;
};

TEST_F(LibraryTest, EachFilterNarrowsTheListAndClearingItListsEverythingAgain) {
    LibraryVM* files = open(*a, LibraryKind::File);
    LibraryVM* media = open(*a, LibraryKind::Media);
    LibraryVM* links = open(*a, LibraryKind::Link);
    ASSERT_TRUE(files && media && links);
    const QStringList allFiles{"archive.zip", "data.xlsx", "plan.docx", "report.pdf"};
    EXPECT_EQ(namesOf(*files), allFiles);
    const QString minh = b->userId();
    const struct {
        const char* name;
        LibraryVM* vm;
        std::function<void(LibraryVM&)> set;
        QStringList expected;
        std::function<void(LibraryVM&)> clear;
    } cases[] = {
        {"type",
         files,
         [](LibraryVM& vm) { vm.setFileType("word"); },
         {"plan.docx"},
         [](LibraryVM& vm) { vm.setFileType({}); }},
        {"video",
         media,
         [](LibraryVM& vm) { vm.setFileType("video"); },
         {"clip.mp4"},
         [](LibraryVM& vm) { vm.setFileType({}); }},
        {"sender",
         files,
         [&](LibraryVM& vm) { vm.setSender(minh); },
         {"archive.zip", "data.xlsx", "report.pdf"},
         [](LibraryVM& vm) { vm.setSender({}); }},
        {"dates",
         files,
         [&](LibraryVM& vm) { vm.setDates(minute(3), minute(5), QStringLiteral("02/03/2026")); },
         {"data.xlsx", "plan.docx"},
         [](LibraryVM& vm) { vm.setDates({}, {}, {}); }},
        {"file text",
         files,
         [](LibraryVM& vm) { vm.search(QStringLiteral("  RePoRt ")); },
         {"report.pdf"},
         [](LibraryVM& vm) { vm.search({}); }},
        {"link text",
         links,
         [](LibraryVM& vm) { vm.search(QStringLiteral("wiki")); },
         {"https://wiki.example/b"},
         [](LibraryVM& vm) { vm.search({}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = namesOf(*c.vm);
        apply(*c.vm, [&] { c.set(*c.vm); });
        EXPECT_EQ(namesOf(*c.vm), c.expected);
        EXPECT_FALSE(c.vm->filterEmpty());
        apply(*c.vm, [&] { c.clear(*c.vm); });
        EXPECT_TRUE(c.vm->filterEmpty());
        EXPECT_EQ(namesOf(*c.vm), before);
    }
    EXPECT_EQ(files->dateLabel(), QString());
}

TEST_F(LibraryTest, ScrollingPagesInTheOlderItemsUntilNoneAreLeft) {
    LibraryVM* media = open(*a, LibraryKind::Media);
    ASSERT_TRUE(media);
    const struct {
        qsizetype count;
        bool hasMore;
    } pages[] = {{60, true}, {71, false}};
    EXPECT_EQ(media->state().items.size(), pages[0].count);
    EXPECT_TRUE(media->state().hasMore);
    for (int i = 1; i < 2; ++i) {
        media->loadMore();
        ASSERT_TRUE(waitUntil([&] { return !media->state().isLoadingMore; }, 5000));
        EXPECT_EQ(media->state().items.size(), pages[i].count);
        EXPECT_EQ(media->state().hasMore, pages[i].hasMore);
    }
    // Newest first, no item twice, the oldest last; one day group for one day.
    const QStringList names = namesOf(*media);
    EXPECT_EQ(names.first(), QStringLiteral("anh-69.png"));
    EXPECT_EQ(names.last(), QStringLiteral("clip.mp4"));
    EXPECT_EQ(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
    EXPECT_EQ(media->groups()->rowCount(), 1);
    // Nothing more to ask for: the list stays as it is.
    media->loadMore();
    EXPECT_FALSE(media->state().isLoadingMore);
}

TEST_F(LibraryTest, NewAndDeletedMessagesChangeTheListsLiveButNotAFilteredOne) {
    LibraryVM* links = open(*a, LibraryKind::Link);
    LibraryVM* preview = open(*a, LibraryKind::File, true);
    LibraryVM* filtered = open(*a, LibraryKind::File);
    ASSERT_TRUE(links && preview && filtered);
    EXPECT_EQ(namesOf(*preview), QStringList({"archive.zip", "data.xlsx", "plan.docx"}));
    apply(*filtered, [&] { filtered->setSender(b->userId()); });

    SendMessageRequest text;
    text.conversationId = groupId;
    text.content =
        QStringLiteral("https://x.example/a nữa https://x.example/a và HTTPS://Y.example");
    ASSERT_TRUE(await(b->core->hub().sendMessage(text)));
    ASSERT_TRUE(waitUntil([&] { return links->state().items.size() == 4; }, 5000));
    EXPECT_EQ(namesOf(*links).mid(0, 2), QStringList({"https://x.example/a", "HTTPS://Y.example"}));

    AttachmentDto pdf;
    pdf.id = QStringLiteral("a-live");
    pdf.fileName = QStringLiteral("live.pdf");
    pdf.contentType = QStringLiteral("application/pdf");
    pdf.url = QStringLiteral("api/files/none");
    ASSERT_TRUE(await(b->core->hub().notifyFileUploaded(groupId, pdf, {})));
    ASSERT_TRUE(waitUntil([&] { return namesOf(*preview).first() == u"live.pdf"; }, 5000));
    EXPECT_EQ(preview->state().items.size(), LibraryVM::kOtherPreviewSize);
    // The filtered list learns of it only from the server, once its filter changes.
    EXPECT_FALSE(namesOf(*filtered).contains(QStringLiteral("live.pdf")));
    apply(*filtered, [&] { filtered->setSender({}); });
    EXPECT_EQ(namesOf(*filtered).first(), QStringLiteral("live.pdf"));

    const QString linkMessage = links->state().items.first().message.id;
    ASSERT_TRUE(await(b->core->hub().deleteMessage(linkMessage, groupId)));
    ASSERT_TRUE(waitUntil([&] { return links->state().items.size() == 2; }, 5000));
}

TEST_F(LibraryTest, AFailedFirstPageShowsTheErrorAndAFailedLaterPageKeepsTheList) {
    server->forceRoute({"api/conversations/{id}/library", "GET", 503,
                        QStringLiteral("Máy chủ đang bảo trì").toUtf8(),
                        "text/plain; charset=utf-8", 0, 1});
    LibraryVM* files = open(*a, LibraryKind::File);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->state().error, QStringLiteral("Máy chủ đang bảo trì"));
    EXPECT_TRUE(files->state().items.isEmpty());
    apply(*files, [&] { files->reload(); });
    EXPECT_EQ(files->state().items.size(), 4);

    LibraryVM* media = open(*a, LibraryKind::Media);
    ASSERT_TRUE(media);
    server->forceRoute({"api/conversations/{id}/library", "GET", 500, "", "", 0, 1});
    media->loadMore();
    ASSERT_TRUE(waitUntil([&] { return !media->state().isLoadingMore; }, 5000));
    EXPECT_EQ(media->state().items.size(), 60);
    EXPECT_TRUE(media->state().hasMore);
    EXPECT_FALSE(media->state().error);
}

TEST_F(LibraryTest, ForwardedItemsArriveAsLinksFilesAndTheNoteInOrder) {
    auto link = [](const QString& url) {
        MessageDto m;
        m.id = QStringLiteral("m-link");
        m.content = url;
        return LibraryItem{m, url};
    };
    auto picture = [](const QString& id, std::optional<QString> caption) {
        MessageDto m;
        m.id = id;
        m.type = MessageType::Image;
        m.caption = caption;
        AttachmentDto a;
        a.id = "a-" + id;
        a.fileName = id + ".png";
        a.contentType = QStringLiteral("image/png");
        a.url = QStringLiteral("api/files/none");
        m.attachments = {a};
        return LibraryItem{m, std::nullopt};
    };
    // Each sent message as "text" or "file name | caption".
    auto arrived = [&](qsizetype from) {
        QStringList out;
        const auto& list = server->state().store.messages(directId);
        for (auto it = list.cbegin() + from; it != list.cend(); ++it) {
            if (it->attachments.isEmpty()) {
                out << it->content;
                continue;
            }
            const QJsonObject payload =
                QJsonDocument::fromJson(it->payload.value_or(QString()).toUtf8()).object();
            out << it->attachments.first().fileName + " | " + payload.value("caption").toString();
        }
        return out;
    };
    const struct {
        const char* name;
        QList<LibraryItem> items;
        QString note;
        QStringList expected;
    } cases[] = {
        {"links and a note",
         {link("https://a.example"), link("https://b.example")},
         "ghi chú",
         {"https://a.example", "https://b.example", "ghi chú"}},
        {"pictures and a note",
         {picture("p1", QStringLiteral("ảnh một")), picture("p2", std::nullopt)},
         "ghi chú",
         {"p1.png | ảnh một", "p2.png | ghi chú"}},
        {"pictures without a note", {picture("p3", std::nullopt)}, "", {"p3.png | "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = qsizetype(server->state().store.messages(directId).size());
        ASSERT_TRUE(await(
            message_forwarding::forwardLibraryItems(a->core->hub(), c.items, directId, c.note)));
        EXPECT_EQ(arrived(before), c.expected);
    }
}

}  // namespace
