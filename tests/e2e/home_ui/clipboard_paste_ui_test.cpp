// Pasting into the chat composer and the storage composer of the real window: copied files join
// the tray in order (folders left out), a copied picture becomes one PNG named by the paste time,
// and copied text stays the field's own.
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>

#include "home_window_fixture.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/pending_share_vm.h"
#include "viewmodels/storage_vm.h"

namespace {

class ClipboardPasteUi : public HomeUi {
protected:
    void SetUp() override {
        HomeUi::SetUp();
        if (HasFatalFailure()) return;
        for (const char* name : {"báo cáo.txt", "bảng lương.pdf"}) {
            QFile file(folder.filePath(QString::fromUtf8(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("nội dung");
        }
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("ảnh cũ")));
    }

    // What a file manager puts there on copy: the files as addresses, and their paths as text.
    static QMimeData* copiedFiles(const QStringList& paths) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        data->setText(paths.join(u'\n'));
        return data;
    }
    static QMimeData* copiedPicture() {
        auto* data = new QMimeData;
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        data->setImageData(picture);
        return data;
    }
    static QMimeData* copiedText(const QString& text) {
        auto* data = new QMimeData;
        data->setText(text);
        return data;
    }
    void copy(QMimeData* data) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setMimeData(data);
        ASSERT_TRUE(waitUntil([&] {
            const QMimeData* now = clipboard->mimeData();
            return now && (now->hasUrls() || now->hasImage() || now->hasText());
        }));
    }
    void pasteInto(QQuickItem* field) {
        field->forceActiveFocus();
        ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
        QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    }
    QStringList copiedPaths() const {
        return {folder.filePath(QStringLiteral("báo cáo.txt")),
                folder.filePath(QStringLiteral("ảnh cũ")),
                folder.filePath(QStringLiteral("bảng lương.pdf"))};
    }
    static QStringList names(const QList<UploadSource>& files) {
        QStringList out;
        for (const UploadSource& f : files) out << f.name;
        return out;
    }
    // The pasted picture: named by the paste time, and the picture itself.
    static void expectPastedPicture(const UploadSource& file, const QDateTime& from,
                                    const QDateTime& to) {
        const QRegularExpressionMatch name =
            QRegularExpression(QStringLiteral("^image_(\\d{8}_\\d{6})\\.png$")).match(file.name);
        ASSERT_TRUE(name.hasMatch()) << file.name.toStdString();
        const QDateTime at =
            QDateTime::fromString(name.captured(1), QStringLiteral("yyyyMMdd_HHmmss"));
        EXPECT_GE(at, from.addMSecs(-from.time().msec()));
        EXPECT_LE(at, to);
        std::unique_ptr<QIODevice> bytes = file.openRead();
        ASSERT_TRUE(bytes);
        const QImage picture = QImage::fromData(bytes->readAll(), "PNG");
        EXPECT_EQ(picture.size(), QSize(40, 30));
        EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::red));
    }

    QTemporaryDir folder;
};

TEST_F(ClipboardPasteUi, ChatComposerTakesCopiedFilesAPictureAndLeavesTextToTheField) {
    QString conversationId;
    for (const ConversationDto& c : serverDirect())
        if (c.name.contains(QStringLiteral("Minh"))) conversationId = c.id;
    client->context()->viewModels()->find<SelectedConversationVM>()->set(conversationId);
    ChatVM* chat = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        chat = client->context()->viewModels()->find<ChatVM>(conversationId);
        QQuickItem* input = find("composerInput");
        return chat && !chat->isLoading() && input && input->isVisible();
    }));
    QQuickItem* input = find("composerInput");

    copy(copiedFiles(copiedPaths()));
    pasteInto(input);
    ASSERT_TRUE(waitUntil([&] { return chat->state().pendingFiles.size() == 2; }));
    EXPECT_EQ(names(chat->state().pendingFiles),
              QStringList({QStringLiteral("báo cáo.txt"), QStringLiteral("bảng lương.pdf")}));
    EXPECT_EQ(input->property("text").toString(), QString()) << "the paths are not pasted as text";
    EXPECT_EQ(find("composer")->property("pendingFiles").toList().size(), 2);
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") shoot("clipboard_paste_chat_tray.png");

    chat->clearPendingFiles();
    copy(copiedPicture());
    const QDateTime before = QDateTime::currentDateTime();
    pasteInto(input);
    ASSERT_TRUE(waitUntil([&] { return chat->state().pendingFiles.size() == 1; }));
    expectPastedPicture(chat->state().pendingFiles.first(), before, QDateTime::currentDateTime());

    chat->clearPendingFiles();
    copy(copiedText(QStringLiteral("Xin chào cả nhà")));
    pasteInto(input);
    ASSERT_TRUE(waitUntil(
        [&] { return input->property("text").toString() == QStringLiteral("Xin chào cả nhà"); }));
    EXPECT_TRUE(chat->state().pendingFiles.isEmpty());
}

TEST_F(ClipboardPasteUi, StorageComposerTakesCopiedFilesAPictureAndLeavesTextToTheField) {
    QObject* home = client->context()->viewModels()->find(QStringLiteral("DesktopHomeVM"));
    ASSERT_TRUE(home);
    home->setProperty("tab", 2);
    StorageVM* storage = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        storage = qobject_cast<StorageVM*>(
            client->context()->viewModels()->find(QStringLiteral("StorageVM")));
        QQuickItem* note = find("storageNote");
        return storage && note && note->isVisible();
    }));
    QQuickItem* note = find("storageNote");

    copy(copiedFiles(copiedPaths()));
    pasteInto(note);
    ASSERT_TRUE(waitUntil([&] { return storage->state().pendingFiles.size() == 2; }));
    EXPECT_EQ(names(storage->state().pendingFiles),
              QStringList({QStringLiteral("báo cáo.txt"), QStringLiteral("bảng lương.pdf")}));
    EXPECT_EQ(note->property("text").toString(), QString());

    storage->clearPendingFiles();
    copy(copiedPicture());
    const QDateTime before = QDateTime::currentDateTime();
    pasteInto(note);
    ASSERT_TRUE(waitUntil([&] { return storage->state().pendingFiles.size() == 1; }));
    expectPastedPicture(storage->state().pendingFiles.first(), before,
                        QDateTime::currentDateTime());

    storage->clearPendingFiles();
    copy(copiedText(QStringLiteral("Ghi chú họp")));
    pasteInto(note);
    ASSERT_TRUE(waitUntil(
        [&] { return note->property("text").toString() == QStringLiteral("Ghi chú họp"); }));
    EXPECT_TRUE(storage->state().pendingFiles.isEmpty());
}

// Made by the navigation shell at start; nothing on this desktop fills it.
TEST_F(ClipboardPasteUi, TheHolderOfSharedContentIsMadeAtStartAndStaysEmpty) {
    QObject* shell = window->property("mainApp").value<QObject*>();
    ASSERT_TRUE(shell);
    auto* share = qobject_cast<PendingShareVM*>(shell->property("pendingShare").value<QObject*>());
    ASSERT_TRUE(share);
    EXPECT_EQ(share, client->context()->pendingShare());
    EXPECT_FALSE(share->hasContent());
    EXPECT_FALSE(share->state().has_value());
}

}  // namespace
