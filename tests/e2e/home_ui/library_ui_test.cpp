#include <QSet>
#include <QSignalSpy>

#include "home_window_fixture.h"
#include "images.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/library_vm.h"

namespace {

// The library of lan.tran's direct conversation with minh.le in the real window: the previews
// of the information panel and the full library in its place.
class LibraryUi : public HomeUi {
protected:
    void SetUp() override {
        HomeUi::SetUp();
        if (HasFatalFailure()) return;
        window->resize(1400, 860);
        for (const ConversationDto& c : await(client->context()->api()->getConversations()))
            if (c.type == ConversationType::Direct && c.name.contains(QStringLiteral("Minh")))
                direct = c.id;
        ASSERT_FALSE(direct.isEmpty());
    }
    QObject* home() const {
        return client->context()->viewModels()->find(QStringLiteral("DesktopHomeVM"));
    }
    ChatVM* chat() const { return client->context()->viewModels()->find<ChatVM>(direct); }
    void openPanel() {
        client->context()->viewModels()->find<SelectedConversationVM>()->set(direct);
        ASSERT_TRUE(waitUntil([&] { return chat() && !chat()->state().isLoading; }, 10000));
        home()->setProperty("infoPanelOpen", true);
        ASSERT_TRUE(waitUntil([&] { return find("conversationInfoView") != nullptr; }));
    }
    // The shown control with this accessible name, once it has stopped moving.
    QQuickItem* placed(const QString& name, QQuickItem* under = nullptr) {
        QQuickItem* item = nullptr;
        QPointF last(-1, -1);
        const bool ok = waitUntil([&] {
            item = named(name, under);
            if (!item || item->width() <= 0) return false;
            const QPointF at = item->mapToScene({0, 0});
            const bool still = at == last;
            last = at;
            return still;
        });
        return ok ? item : nullptr;
    }
    // The panel, then the full library through the section's "Xem tất cả".
    QQuickItem* openLibrary(const QString& section) {
        openPanel();
        QQuickItem* all = placed(QStringLiteral("Xem tất cả ") + section);
        if (!all) return nullptr;
        click(all);
        return waitUntil([&] { return find("libraryView") != nullptr; }) ? find("libraryView")
                                                                         : nullptr;
    }
    bool loaded(const QString& messageId) const {
        const auto& list = chat()->state().messages;
        return std::any_of(list.cbegin(), list.cend(),
                           [&](const MessageDto& m) { return m.id == messageId; });
    }

    // Pictures, files and links from both people, as a busy conversation has them.
    void shareContent() {
        devserver::Store& store = server->state().store;
        const devserver::Conversation* c = store.conversation(direct);
        auto post = [&](int who, devserver::Message m) {
            m.conversationId = direct;
            m.senderId = c->members.at(who % 2).userId;
            store.appendMessage(std::move(m));
        };
        auto stored = [&](const QString& name, const QString& type, const QByteArray& data) {
            devserver::StoredFile f;
            f.fileName = name;
            f.contentType = type;
            f.data = data;
            if (type.startsWith("image/")) f.thumbnail = devserver::thumbnailPng(data);
            const devserver::StoredFile& s = store.addFile(std::move(f));
            return devserver::Attachment{
                s.id, s.fileName, s.contentType, "api/files/" + s.id, s.size, std::nullopt, {}};
        };
        for (int i = 0; i < 8; ++i) {
            devserver::Message m;
            m.type = devserver::kImage;
            m.content = QStringLiteral("Hình ảnh");
            m.attachments = {stored(QStringLiteral("anh-%1.png").arg(i), "image/png",
                                    devserver::picturePng(360, 240, 10 + i))};
            post(i, m);
        }
        const QList<QPair<QString, QString>> documents{
            {"Báo cáo doanh thu quý 3 năm 2026.xlsx",
             "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
            {"Đặc tả chức năng thư viện.docx",
             "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
            {"Tài nguyên thiết kế.zip", "application/zip"}};
        for (int i = 0; i < documents.size(); ++i) {
            devserver::Message m;
            m.type = devserver::kFile;
            m.content = documents[i].first;
            m.attachments = {
                stored(documents[i].first, documents[i].second, QByteArray(2048 * (i + 3), 'x'))};
            post(i, m);
        }
        const QStringList texts{
            QStringLiteral("Tài liệu Qt: https://doc.qt.io/qt-6/qml-qtquick-listview.html"),
            QStringLiteral("Bản thiết kế ở https://www.figma.com/file/korvi-chat nhé"),
            QStringLiteral("Lịch họp: https://calendar.korvi.vn/su-kien/42")};
        for (int i = 0; i < texts.size(); ++i) {
            devserver::Message m;
            m.content = texts[i];
            post(i, m);
        }
    }
    LibraryVM* full(LibraryKind kind) const {
        return client->context()->viewModels()->find<LibraryVM>(
            LibraryVM::keyOf(direct, kind, false));
    }

    QString direct;
};

TEST_F(LibraryUi, ShowingTheOriginalMessageScrollsTheChatToAMessageNotLoadedYet) {
    // Enough newer messages that the shared document lies beyond the chat's first page.
    devserver::Store& store = server->state().store;
    const devserver::Conversation* c = store.conversation(direct);
    ASSERT_TRUE(c);
    for (int i = 0; i < 120; ++i) {
        devserver::Message m;
        m.conversationId = direct;
        m.senderId = c->members.at(i % 2).userId;
        m.content = QStringLiteral("Tin nhắn số %1").arg(i);
        store.appendMessage(m);
    }
    const QString pdfName = QStringLiteral("Kế hoạch kiểm thử quý 4.pdf");
    QString pdfMessage;
    for (const devserver::Message& m : store.messages(direct))
        if (!m.attachments.isEmpty() && m.attachments.first().fileName == pdfName)
            pdfMessage = m.id;
    ASSERT_FALSE(pdfMessage.isEmpty());

    openPanel();
    ASSERT_FALSE(loaded(pdfMessage));
    QQuickItem* row = placed(QStringLiteral("File ") + pdfName, find("conversationInfoView"));
    ASSERT_TRUE(row);
    click(row, Qt::RightButton);
    QQuickItem* entry = placed(QStringLiteral("Xem tin nhắn gốc"));
    ASSERT_TRUE(entry);
    QQuickItem* pane = find("chatPane");
    ASSERT_TRUE(pane);
    click(entry);

    // The chat pages back to it and brings it into view with a flash (seen at any moment: on a
    // loaded machine the flash may be over before the page has settled).
    QSet<QString> flashed;
    ASSERT_TRUE(waitUntil([&] {
        flashed.insert(pane->property("flashedId").toString());
        return flashed.contains(pdfMessage);
    }));
    EXPECT_TRUE(loaded(pdfMessage));
    shoot("library-show-original-message.png");
}

TEST_F(LibraryUi, SeeAllOpensTheFullLibraryWhoseFiltersAndSelectionWork) {
    QQuickItem* library = openLibrary(QStringLiteral("File"));
    ASSERT_TRUE(library);
    EXPECT_FALSE(find("conversationInfoView")->isVisible());
    auto* files = client->context()->viewModels()->find<LibraryVM>(
        LibraryVM::keyOf(direct, LibraryKind::File, false));
    ASSERT_TRUE(files);
    ASSERT_TRUE(waitUntil([&] { return !files->state().isLoading && files->count() == 1; }));

    // The type chip narrows the list; nothing matches Word files, and clearing lists all again.
    QQuickItem* type = placed(QStringLiteral("Lọc theo loại: Loại"), library);
    ASSERT_TRUE(type);
    click(type);
    QQuickItem* word = placed(QStringLiteral("Word"));
    ASSERT_TRUE(word);
    click(word);
    ASSERT_TRUE(
        waitUntil([&] { return !files->state().isLoading && files->fileType() == "word"; }));
    EXPECT_EQ(files->count(), 0);
    EXPECT_TRUE(placed(QStringLiteral("Không có file phù hợp"), library));
    QQuickItem* clear = placed(QStringLiteral("Bỏ lọc Word"), library);
    ASSERT_TRUE(clear);
    click(clear);
    ASSERT_TRUE(waitUntil([&] { return !files->state().isLoading && files->count() == 1; }));
    EXPECT_TRUE(files->filterEmpty());

    // "Chọn", then a tap selects a row; "Hủy" leaves selection mode with nothing selected.
    click(placed(QStringLiteral("Chọn"), library));
    QQuickItem* bar = find("librarySelectionBar");
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    EXPECT_TRUE(placed(QStringLiteral("Chọn mục"), bar));
    click(placed(QStringLiteral("File Kế hoạch kiểm thử quý 4.pdf"), library));
    ASSERT_TRUE(waitUntil([&] { return library->property("selectedCount").toInt() == 1; }));
    click(placed(QStringLiteral("Hủy"), library));
    ASSERT_TRUE(waitUntil([&] { return !bar->isVisible(); }));
    EXPECT_EQ(library->property("selectedCount").toInt(), 0);

    // Back returns to the information panel.
    click(placed(QStringLiteral("Quay lại"), library));
    ASSERT_TRUE(waitUntil([&] { return find("libraryView") == nullptr; }));
    EXPECT_TRUE(find("conversationInfoView")->isVisible());
}

TEST_F(LibraryUi, EachTabListsItsKindAndTheSenderChipNarrowsIt) {
    shareContent();
    QQuickItem* library = openLibrary(QStringLiteral("Ảnh/Video"));
    ASSERT_TRUE(library);
    const struct {
        const char* tab;
        LibraryKind kind;
        int count;
        QString shown;  // an item the tab shows
        const char* screen;
    } tabs[] = {
        {"Ảnh/Video", LibraryKind::Media, 9, "Ảnh anh-7.png", "library-media-grid.png"},
        {"File", LibraryKind::File, 4, "File Tài nguyên thiết kế.zip", "library-file-list.png"},
        {"Link", LibraryKind::Link, 3, "Link https://calendar.korvi.vn/su-kien/42",
         "library-link-list.png"},
    };
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.tab);
        click(placed(QString::fromUtf8(t.tab), library));
        ASSERT_TRUE(waitUntil([&] {
            return full(t.kind) && !full(t.kind)->state().isLoading &&
                   full(t.kind)->count() == t.count;
        }));
        ASSERT_TRUE(placed(t.shown, library));
        shoot(t.screen);
    }

    // On the link tab: only minh.le's links.
    click(placed(QStringLiteral("Lọc theo người gửi: Người gửi"), library));
    QQuickItem* senders = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (senders = find("librarySenderList")) != nullptr; }));
    QQuickItem* minhRow = placed(QStringLiteral("Lê Văn Minh"), senders);
    ASSERT_TRUE(minhRow);
    click(minhRow);
    LibraryVM* links = full(LibraryKind::Link);
    ASSERT_TRUE(waitUntil([&] { return !links->state().isLoading && links->senderId() != ""; }));
    EXPECT_EQ(links->count(), 1);
    EXPECT_TRUE(placed(QStringLiteral("Lọc theo người gửi: Lê Văn Minh"), library));
    shoot("library-filter-sender.png");
}

}  // namespace
