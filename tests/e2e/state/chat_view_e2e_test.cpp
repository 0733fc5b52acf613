#include <QAbstractItemModelTester>
#include <QCoro/QCoroTimer>
#include <QSignalSpy>

#include "services/api_service.h"
#include "two_clients_fixture.h"
#include "viewmodels/chat_view_shared.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/message_selection_vm.h"

using korvi::test::await;
using korvi::test::waitUntil;

namespace {

// The content is the same 64 bytes for every name, so when a test sees pictures and documents
// treated differently, the name is what made the difference.
UploadSource file(const QString& name) {
    return UploadSource::fromBytes(name, QByteArray(64, 'x'));
}

// Lan's direct chat with Minh as a chat screen holds it: the chat view model, the shared view
// behaviour over it, and the selection.
class ChatViewE2ETest : public TwoClients {
protected:
    void SetUp() override {
        TwoClients::SetUp();
        ASSERT_TRUE(loadList(*a));
        chat = a->core->viewModels().acquire<ChatVM>(directId);
        selection = a->core->viewModels().acquire<MessageSelectionVM>(directId);
        // Both flags must be down before a test starts: a page of history arriving later would
        // change shownCount() and spoil every comparison with a count taken before sending.
        ASSERT_TRUE(waitUntil([this] { return !chat->isLoading() && !chat->isFetchingLatest(); }));
        view.setChat(chat);
        view.setSelection(selection);
        QObject::connect(&view, &ChatViewShared::errorRaised,
                         [this](const QString& t) { errors << t; });
        QObject::connect(&view, &ChatViewShared::composerTextRequested,
                         [this](const QString& t) { field = t; });
        // Uploads go to the server's upload endpoint; the test only records their order and,
        // for `failOn`, has the server refuse that one request.
        chat->setUploader(
            [this](QString id, UploadSource source,
                   ApiService::UploadProgress progress) -> QCoro::Task<AttachmentDto> {
                // The name is recorded before the request is made and before `source` is moved
                // from, so a refused upload is listed too.
                uploads << source.name;
                // The refusal is set up just before the matching file goes out and covers one
                // request, so files uploaded earlier in the same draft are not affected.
                if (source.name == failOn) {
                    devserver::ForcedRoute refusal;
                    refusal.path = QStringLiteral("api/files/upload");
                    refusal.method = "POST";
                    refusal.status = 500;
                    refusal.count = 1;
                    server->forceRoute(refusal);
                }
                auto done =
                    co_await a->core->api().uploadFile(id, std::move(source), std::move(progress));
                co_return done;
            });
    }
    // Released in the reverse order of SetUp and before the base class runs, since the view models
    // are held by the core of client `a`, which the base fixture provides.
    void TearDown() override {
        a->core->viewModels().release<MessageSelectionVM>(directId);
        a->core->viewModels().release<ChatVM>(directId);
        TwoClients::TearDown();
    }

    // The newest `n` confirmed messages, oldest first.
    QList<MessageDto> newest(int n) const {
        // Needs `n` to be no larger than the list. With 10 messages and n = 3 this is mid(7), the
        // messages at 7, 8 and 9.
        return chat->state().messages.mid(chat->state().messages.size() - n);
    }
    qsizetype shownCount() const { return chat->state().messages.size(); }

    ChatVM* chat = nullptr;
    MessageSelectionVM* selection = nullptr;
    ChatViewShared view;
    QStringList errors;
    QStringList uploads;
    QString failOn;
    // Starts with a text no test sends, so a check against an empty string passes only if the view
    // really asked for the composer to be cleared.
    QString field = QStringLiteral("untouched");
};

// Five files become three messages: one for each of the two documents, then one album with the two
// pictures and the clip. The documents overtake the pictures, so the upload order differs from the
// order in the tray, while each group keeps its own inner order.
TEST_F(ChatViewE2ETest, ADraftGoesAsEachDocumentThenOneAlbumCarryingTheText) {
    const qsizetype before = shownCount();
    chat->addPendingFiles({file("hop-dong.pdf"), file("anh-1.png"), file("bang-gia.xlsx"),
                           file("anh-2.jpg"), file("clip.mp4")});
    // The spaces around the text are deliberate: the caption checked below has lost them.
    chat->setMessageText(QStringLiteral("  gửi anh tài liệu  "));

    EXPECT_TRUE(await(view.sendDraft(chat->messageText())));

    EXPECT_EQ(chat->pendingFileCount(), 0);
    EXPECT_EQ(field, QString());
    EXPECT_EQ(chat->messageText(), QString());
    EXPECT_EQ(uploads,
              (QStringList{"hop-dong.pdf", "bang-gia.xlsx", "anh-1.png", "anh-2.jpg", "clip.mp4"}));
    // The messages arrive on their own after the uploads, so their number is awaited before
    // newest(3) is taken; otherwise it could reach back into the older history.
    ASSERT_TRUE(waitUntil([&] { return shownCount() == before + 3; }));
    const QList<MessageDto> sent = newest(3);
    ASSERT_EQ(sent[0].attachments.size(), 1);
    EXPECT_EQ(sent[0].attachments[0].fileName, QStringLiteral("hop-dong.pdf"));
    // The text belongs to the last message of the draft, so a document sent ahead of the album has
    // no caption.
    EXPECT_FALSE(sent[0].caption);
    EXPECT_EQ(sent[1].attachments[0].fileName, QStringLiteral("bang-gia.xlsx"));
    EXPECT_EQ(sent[2].attachments.size(), 3);
    EXPECT_EQ(sent[2].caption.value_or(QString()), QStringLiteral("gửi anh tài liệu"));
    EXPECT_TRUE(errors.isEmpty());
}

// With a reply set, the text becomes a message of its own, because it carries the link to the
// answered message. The picture follows as a second message, and the text must not be repeated as
// its caption.
TEST_F(ChatViewE2ETest, AReplyWithAPictureSendsTheTextFirstThenThePictureWithoutCaption) {
    ASSERT_FALSE(chat->state().messages.isEmpty());
    const MessageDto target = chat->state().messages.last();
    const qsizetype before = shownCount();
    chat->setReply(target);
    chat->addPendingFiles({file("anh.png")});
    chat->setMessageText(QStringLiteral("đây nhé"));

    EXPECT_TRUE(await(view.sendDraft(chat->messageText())));

    // The count alone is not enough: a message is listed with a send status while it is still on
    // its way. Both new ones must have lost it before their fields are compared.
    ASSERT_TRUE(waitUntil([&] {
        return shownCount() == before + 2 && !newest(2)[0].sendStatus && !newest(2)[1].sendStatus;
    }));
    const QList<MessageDto> sent = newest(2);
    EXPECT_EQ(sent[0].content, QStringLiteral("đây nhé"));
    EXPECT_EQ(sent[0].replyToMessageId.value_or(QString()), target.id);
    EXPECT_EQ(sent[1].attachments.size(), 1);
    EXPECT_FALSE(sent[1].caption);
}

// Of three groups the first succeeds, the second is refused and the third is not tried. What was
// already sent stays out of the tray, so sending again cannot duplicate hop-dong.pdf.
TEST_F(ChatViewE2ETest, AFailedGroupPutsItAndTheLaterOnesBackWithTheCaption) {
    failOn = QStringLiteral("bang-gia.xlsx");
    chat->addPendingFiles(
        {file("hop-dong.pdf"), file("bang-gia.xlsx"), file("anh-1.png"), file("anh-2.png")});
    chat->setMessageText(QStringLiteral("tài liệu"));

    EXPECT_FALSE(await(view.sendDraft(chat->messageText())));

    // The pictures are missing here because the failure ends the draft before their turn.
    EXPECT_EQ(uploads, (QStringList{"hop-dong.pdf", "bang-gia.xlsx"}));
    QStringList tray;
    for (const UploadSource& s : chat->state().pendingFiles) tray << s.name;
    EXPECT_EQ(tray, (QStringList{"bang-gia.xlsx", "anh-1.png", "anh-2.png"}));
    EXPECT_EQ(chat->messageText(), QStringLiteral("tài liệu"));
    // The text has to come back twice: in the chat's state and, by signal, in the field on screen.
    EXPECT_EQ(field, QStringLiteral("tài liệu"));
    EXPECT_EQ(errors, QStringList{"Lỗi tải file lên (mã 500)"});
    EXPECT_FALSE(chat->state().uploadProgress);
}

// Photos from the panel or the gallery go without the tray: albums of at most 30 in order; the
// camera's photos one by one. A failure stops what comes after it.
TEST_F(ChatViewE2ETest, MediaGoInAlbumsOfThirtyAndFilesOneByOneUntilAFailure) {
    const qsizetype before = shownCount();
    QList<UploadSource> photos;
    for (int i = 0; i < 31; ++i) photos << file(QStringLiteral("anh-%1.png").arg(i));
    EXPECT_TRUE(await(view.sendMedia(photos)));
    ASSERT_TRUE(waitUntil([&] {
        return shownCount() == before + 2 && !newest(2)[0].sendStatus && !newest(2)[1].sendStatus;
    }));
    EXPECT_EQ(newest(2)[0].attachments.size(), 30);
    EXPECT_EQ(newest(2)[0].attachments.first().fileName, QStringLiteral("anh-0.png"));
    ASSERT_EQ(newest(2)[1].attachments.size(), 1);
    EXPECT_EQ(newest(2)[1].attachments.first().fileName, QStringLiteral("anh-30.png"));
    EXPECT_EQ(chat->pendingFileCount(), 0);

    uploads.clear();
    failOn = QStringLiteral("chup-2.jpg");
    EXPECT_FALSE(
        await(view.sendFiles({file("chup-1.jpg"), file("chup-2.jpg"), file("chup-3.jpg")})));
    EXPECT_EQ(uploads, (QStringList{"chup-1.jpg", "chup-2.jpg"}));
    EXPECT_EQ(errors, QStringList{"Lỗi tải file lên (mã 500)"});
    // Nothing goes back into the tray: these never were in it.
    EXPECT_EQ(chat->pendingFileCount(), 0);
    EXPECT_FALSE(await(view.sendMedia({})));
}

// The tray takes what fits: 25 files and then 12 more would make 37, so 30 stay, 7 are left out
// and a single warning is raised for the whole batch.
TEST_F(ChatViewE2ETest, TrayLimitAndUploadingWarnings) {
    QList<UploadSource> many;
    for (int i = 0; i < 25; ++i) many << file(QStringLiteral("f%1.txt").arg(i));
    view.addPendingFiles(many);
    EXPECT_TRUE(errors.isEmpty());
    many.clear();
    for (int i = 0; i < 12; ++i) many << file(QStringLiteral("g%1.txt").arg(i));
    view.addPendingFiles(many);
    EXPECT_EQ(chat->pendingFileCount(), 30);
    EXPECT_EQ(errors, QStringList{ChatViewShared::kTooManyFilesText});

    // A folder and a missing path are left out.
    chat->clearPendingFiles();
    errors.clear();
    QTemporaryDir dir;
    QFile real(dir.filePath("real.txt"));
    ASSERT_TRUE(real.open(QIODevice::WriteOnly));
    real.write("x");
    real.close();
    view.addPendingFilePaths({dir.path(), real.fileName(), dir.filePath("missing.txt")});
    ASSERT_EQ(chat->pendingFileCount(), 1);
    EXPECT_EQ(chat->state().pendingFiles[0].name, QStringLiteral("real.txt"));

    // While an upload runs nothing else starts and the tray stays.
    std::optional<QCoro::Task<bool>> slow;
    // The uploader below captures this flag by reference and polls it, so the upload must be let
    // go and awaited before the test returns.
    bool release = false;
    chat->setUploader(
        [&](QString, UploadSource, ApiService::UploadProgress) -> QCoro::Task<AttachmentDto> {
            while (!release) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return AttachmentDto{};
        });
    // A QCoro task runs at once up to its first suspension, so the upload is already in progress
    // on the next line without any waiting. The task is kept in order to be awaited at the end.
    slow.emplace(chat->sendFile(file("big.zip")));
    ASSERT_TRUE(chat->state().uploadProgress);
    // Each of the two calls raises the uploading text, the refused draft here and the explicit
    // check after it, which gives the two equal entries.
    EXPECT_FALSE(await(view.sendDraft(QString())));
    EXPECT_EQ(chat->pendingFileCount(), 1);
    EXPECT_TRUE(view.warnIfUploading());
    EXPECT_EQ(errors,
              (QStringList{ChatViewShared::kUploadingText, ChatViewShared::kUploadingText}));
    release = true;
    await(std::move(*slow));
}

// Covers the four ways out of an edit: blank text, unchanged text, a real change and a refusal.
// The draft typed before the edit must survive the first three.
TEST_F(ChatViewE2ETest, SavingAnEditEndsItAndGivesTheDraftBack) {
    chat->setMessageText(QStringLiteral("bản gốc"));
    ASSERT_TRUE(chat->sendMessage());
    // The message is copied only once its send status is gone, so the edit works on the confirmed
    // message.
    ASSERT_TRUE(waitUntil([&] { return !chat->state().messages.last().sendStatus; }));
    const MessageDto own = chat->state().messages.last();
    chat->setMessageText(QStringLiteral("nháp dở"));

    chat->startEdit(own);
    EXPECT_FALSE(await(view.sendDraft(QStringLiteral("   "))));  // blank: the edit stays open
    EXPECT_TRUE(chat->state().editing);
    EXPECT_TRUE(await(view.sendDraft(QStringLiteral("bản gốc "))));  // unchanged: just ends
    EXPECT_FALSE(chat->state().editing);
    EXPECT_EQ(field, QStringLiteral("nháp dở"));

    chat->startEdit(own);
    EXPECT_TRUE(await(view.sendDraft(QStringLiteral("bản sửa"))));
    EXPECT_FALSE(chat->state().editing);
    EXPECT_EQ(chat->messageText(), QStringLiteral("nháp dở"));
    // The new content is awaited separately: the edit being over does not mean that the changed
    // message is already in the list.
    ASSERT_TRUE(waitUntil([&] { return chat->state().messages.last().content == "bản sửa"; }));
    EXPECT_TRUE(chat->state().messages.last().isEdited);

    // The server refuses: the edit stays open with its text.
    server->refuseHubConnections(10000);
    // New connections are refused before the current one is dropped; in the other order the client
    // could be back online before the edit is sent.
    server->dropUser(a->userId());
    ASSERT_TRUE(waitUntil([&] { return !a->core->hub().isConnected(); }));
    chat->startEdit(chat->state().messages.last());
    EXPECT_FALSE(await(view.sendDraft(QStringLiteral("lần nữa"))));
    EXPECT_TRUE(chat->state().editing);
    // This being the one entry also shows that the blank, unchanged and successful edits above
    // raised no error.
    EXPECT_EQ(errors, QStringList{ChatViewShared::kEditFailedText});
}

TEST_F(ChatViewE2ETest, SelectionKeepsToTheLimitAndDropsDeletedMessages) {
    for (int i = 0; i < 3; ++i) {
        chat->setMessageText(QStringLiteral("chọn %1").arg(i));
        ASSERT_TRUE(chat->sendMessage());
    }
    // Waits for all three to be confirmed before their ids are used for selecting and deleting.
    ASSERT_TRUE(waitUntil([&] {
        const auto& m = chat->state().messages;
        return std::none_of(m.cbegin(), m.cend(), [](const MessageDto& x) { return x.sendStatus; });
    }));
    const QList<MessageDto> mine = newest(3);
    EXPECT_TRUE(view.toggleSelected(mine[0].id, false));
    EXPECT_TRUE(view.toggleSelected(mine[2].id, true));  // the range fills the one between
    EXPECT_EQ(selection->count(), 3);

    // Deleted while selected: it leaves the selection by itself.
    await(chat->deleteMessage(mine[1]));
    // A deleted message keeps its place and is marked, so index 1 of the newest three still means
    // the same message.
    ASSERT_TRUE(waitUntil([&] { return newest(3)[1].isDeleted; }));
    EXPECT_EQ(selection->selectedIds(), (QStringList{mine[0].id, mine[2].id}));
    EXPECT_EQ(view.selectedMessages().size(), 2);

    // The limit comes from the chat settings.
    selection->clear();
    QStringList all;
    for (const MessageDto& m : chat->state().messages)
        if (ChatViewShared::canSelect(m)) all << m.id;
    for (const QString& id : all) {
        // Stops at the first refusal, so the error below is expected exactly once.
        if (!view.toggleSelected(id, false)) break;
    }
    const int limit = selection->limit();
    // With fewer selectable messages than the limit the loop would run out without a refusal, and
    // the checks after it would say nothing about the limit.
    ASSERT_LT(limit, all.size()) << "the demo history is longer than the limit";
    EXPECT_EQ(selection->count(), limit);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Chỉ chọn được tối đa %1 tin nhắn").arg(limit)});
}

}  // namespace
