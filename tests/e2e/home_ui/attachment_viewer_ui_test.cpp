// The attachment viewers in the real window: pictures of an album paged by keys with their
// thumbnails, a zoomed picture, PDF pages, the start of a text file, a file without a viewer and
// an inline video at rest, against files minh.le uploads through the development server's own
// endpoints.
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include "home_window_fixture.h"
#include "services/upload_source.h"
#include "test_video.h"
#include "viewmodels/chat_vm.h"

namespace {

QByteArray pictureBytes(const QColor& colour, const char* format = "PNG") {
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPoint(600, 400), 180, 180);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

// A PDF of `pages` A4 pages, each with its number in large type.
QByteArray pdfBytes(int pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int i = 1; i <= pages; ++i) {
        if (i > 1) writer.newPage();
        QFont font = painter.font();
        font.setPixelSize(64);
        painter.setFont(font);
        painter.drawText(QRect(0, 80, 595, 200), Qt::AlignHCenter | Qt::AlignTop,
                         QStringLiteral("Trang %1").arg(i));
    }
    painter.end();
    return bytes;
}

class AttachmentViewerUi : public HomeUi {
protected:
    void SetUp() override {
        HomeUi::SetUp();
        if (HasFatalFailure()) return;
        window->resize(1280, 800);
        conversationId = minhDirectId();
        ASSERT_FALSE(conversationId.isEmpty());
    }

    // minh.le uploads the files and announces them as one message, as his client does.
    void fromMinh(const QList<UploadSource>& files, const QString& caption = {}) {
        QList<AttachmentDto> uploaded;
        for (const UploadSource& f : files)
            uploaded << await(minh->api().uploadFile(conversationId, f));
        ASSERT_TRUE(await(minh->hub().notifyFilesUploaded(conversationId, uploaded, caption)));
    }
    void open() {
        client->context()->viewModels()->find<SelectedConversationVM>()->set(conversationId);
        ASSERT_TRUE(waitUntil([&] {
            ChatVM* c = chat();
            return c && !c->isLoading() && !c->isFetchingLatest() && find("chatMessages");
        }));
    }
    ChatVM* chat() const { return client->context()->viewModels()->find<ChatVM>(conversationId); }
    // The newest message of the chat whose first attachment is called `name`.
    MessageDto withFile(const QString& name) const {
        const QList<MessageDto>& all = chat()->state().messages;
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            for (const AttachmentDto& a : it->attachments)
                if (a.fileName == name) return it->withAttachment(a);
        return {};
    }
    void openViewerOf(const MessageDto& m) {
        QMetaObject::invokeMethod(find("chatPane"), "openAttachment",
                                  Q_ARG(QVariant, QVariant::fromValue(m)));
    }
    QString topRoute() const { return window->property("currentRoute").toString(); }
    // The document viewer has slid and faded into place.
    bool documentPageSettled() const {
        QQuickItem* page = find("documentViewerPage");
        return page && page->mapToScene({0, 0}).x() == 0 && page->opacity() == 1;
    }
    QString counter() const {
        QQuickItem* c = find("viewerCounter");
        return c && c->isVisible() ? c->property("text").toString() : QString();
    }
    void press(Qt::Key key) { QTest::keyClick(window, key); }

    QString conversationId;
};

TEST_F(AttachmentViewerUi, AnAlbumPagesByKeysWithThumbnailsAndAPictureZoomsIn) {
    fromMinh({UploadSource::fromBytes("anh-1.png", pictureBytes(QColor(0x1B72E8))),
              UploadSource::fromBytes("anh-2.jpg", pictureBytes(QColor(0x10B981), "JPG")),
              UploadSource::fromBytes("anh-3.png", pictureBytes(QColor(0xEF4444)))},
             QString::fromUtf8("Ảnh buổi họp sáng nay"));
    open();
    ASSERT_TRUE(waitUntil([&] { return !withFile("anh-3.png").id.isEmpty(); }));

    openViewerOf(withFile("anh-2.jpg"));
    ASSERT_TRUE(waitUntil([&] { return topRoute() == "/media"; }));
    // The gallery holds the chat's other pictures too, so count from the end.
    const QStringList parts = counter().split('/');
    ASSERT_EQ(parts.size(), 2);
    const int total = parts[1].toInt();
    EXPECT_EQ(parts[0].toInt(), total - 1);
    ASSERT_TRUE(find("viewerThumbnails")->isVisible());
    EXPECT_EQ(find("viewerCaption")->property("text").toString(),
              QString::fromUtf8("Ảnh buổi họp sáng nay"));

    press(Qt::Key_Right);
    EXPECT_TRUE(waitUntil([&] { return counter() == QStringLiteral("%1/%1").arg(total); }));
    press(Qt::Key_Right);  // nothing past the end
    QTest::qWait(250);
    EXPECT_EQ(counter(), QStringLiteral("%1/%1").arg(total));
    press(Qt::Key_Left);
    EXPECT_TRUE(
        waitUntil([&] { return counter() == QStringLiteral("%1/%2").arg(total - 1).arg(total); }));
    QTest::qWait(600);  // the pictures of the page and its neighbours arrive
    shoot("viewer-album-thumbnails.png");

    // A double click zooms in at the pointer; Escape closes the viewer.
    QQuickItem* pager = find("mediaPager");
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(700, 380));
    EXPECT_TRUE(waitUntil([&] { return !pager->property("interactive").toBool(); }));
    QTest::qWait(600);  // the zoom settles for the picture
    shoot("viewer-picture-zoomed.png");

    // The viewer's forward and save entries reach the chat's message actions: the forward
    // picker, and the question asked before saving a picture.
    QMetaObject::invokeMethod(find("viewerAction_forward"), "clicked");
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* search = find("pickerSearch");
        return search && search->isVisible();
    }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* search = find("pickerSearch");
        return !search || !search->isVisible();
    }));
    const auto asking = [&] {
        QObject* question = find("dialogHost")->property("current").value<QObject*>();
        return question && question->property("message").toString() ==
                               QString::fromUtf8("Lưu vào kho cá nhân?");
    };
    QMetaObject::invokeMethod(find("viewerAction_storage"), "clicked");
    ASSERT_TRUE(waitUntil(asking));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !asking(); }));
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return topRoute() == "/home"; }));
}

// The downloaded document shows, and closing the viewer releases it cleanly (the page's load and
// its PDF engine go away with it).
TEST_F(AttachmentViewerUi, APdfShowsItsPagesAndATextFileItsStart) {
    const QString text = QString::fromUtf8("Biên bản họp nhóm\nDòng thứ hai: tiến độ tuần này.\n");
    fromMinh({UploadSource::fromBytes("bao-cao.pdf", pdfBytes(3))});
    fromMinh({UploadSource::fromBytes("ghi-chu.txt", text.toUtf8())});
    open();
    ASSERT_TRUE(waitUntil([&] {
        return !withFile("bao-cao.pdf").id.isEmpty() && !withFile("ghi-chu.txt").id.isEmpty();
    }));

    openViewerOf(withFile("bao-cao.pdf"));
    ASSERT_TRUE(waitUntil([&] { return topRoute() == "/document"; }));
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* pages = find("pdfView");
        return pages && pages->isVisible() && pages->property("count").toInt() == 3;
    }));
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* first = named(QString::fromUtf8("Trang 1"), find("pdfView"));
        return first && first->property("rendered").toBool();
    }));
    ASSERT_TRUE(waitUntil([&] { return documentPageSettled(); }));
    shoot("viewer-pdf-page.png");
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return topRoute() == "/home" && !find("pdfView"); }));

    openViewerOf(withFile("ghi-chu.txt"));
    ASSERT_TRUE(waitUntil([&] { return topRoute() == "/document"; }));
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* shown = find("documentText");
        return shown && shown->isVisible() && shown->property("text").toString() == text;
    }));
    ASSERT_TRUE(waitUntil([&] { return documentPageSettled(); }));
    shoot("viewer-text-file.png");
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return topRoute() == "/home" && !find("documentText"); }));

    // Opened again, the file comes from the cache.
    openViewerOf(withFile("ghi-chu.txt"));
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* shown = find("documentText");
        return shown && shown->isVisible() && shown->property("text").toString() == text;
    }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return topRoute() == "/home" && !find("documentText"); }));
}

TEST_F(AttachmentViewerUi, FilesWithoutAViewerOfferTheSystemsProgram) {
    fromMinh({UploadSource::fromBytes("bang-gia.xlsx", QByteArray(2048, 'x'))});
    open();
    ASSERT_TRUE(waitUntil([&] { return !withFile("bang-gia.xlsx").id.isEmpty(); }));

    openViewerOf(withFile("bang-gia.xlsx"));
    ASSERT_TRUE(waitUntil([&] { return topRoute() == "/document"; }));
    // The page slides in: wait for its button.
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* openButton = find("openExternallyButton");
        return openButton && openButton->isVisible();
    }));
    EXPECT_FALSE(find("documentText") && find("documentText")->isVisible());
}

TEST_F(AttachmentViewerUi, AnInlineVideoRestsWithAPlayIconAndMakesNoPlayerUntilTapped) {
    fromMinh({UploadSource::fromBytes("clip-demo.avi", mjpegAvi())});
    open();
    ASSERT_TRUE(waitUntil([&] { return !withFile("clip-demo.avi").id.isEmpty(); }));
    QQuickItem* play = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        play = find("inlineVideoPlayIcon");
        return play && play->isVisible();
    }));
    // At rest: the play icon, the full-screen and sound buttons, no seek bar (nothing started).
    EXPECT_TRUE(find("inlineVideoFullScreen")->isVisible());
    EXPECT_TRUE(find("inlineVideoMute")->isVisible());
    EXPECT_FALSE(find("inlineVideoSeek")->isVisible());
    QTest::qWait(300);
    shoot("inline-video-at-rest.png");
    // Full screen opens the clip in the viewer.
    QMetaObject::invokeMethod(find("inlineVideoFullScreen"), "clicked");
    ASSERT_TRUE(waitUntil([&] { return topRoute() == "/media"; }));
}

}  // namespace
