// The single-pane chat page in the real window against the development server: a text, an
// emoji from the panel and a picture from the photo grid reach the other side; the detail page
// opens and closes; the back gesture undoes an open panel, a selection and an edit first.
#include <QQmlContext>
#include <QQmlExpression>

#include "home_window_fixture.h"
#include "test_video.h"
#include "viewmodels/chat_view_shared.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/message_selection_vm.h"

class ChatPageUi : public HomeUi {
protected:
    void SetUp() override {
        // The photo grid reads this folder instead of the user's pictures.
        ASSERT_TRUE(pictures.isValid());
        for (int i = 0; i < 3; ++i) {
            QImage image(320, 240, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 100, 160, 220));
            image.save(pictures.filePath(QStringLiteral("photo%1.jpg").arg(i)));
        }
        QDir(pictures.path()).mkpath(QStringLiteral("Du lịch"));
        for (int i = 0; i < 2; ++i) {
            QImage image(240, 320, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(200 + i * 60, 120, 200));
            image.save(pictures.filePath(QStringLiteral("Du lịch/trip%1.jpg").arg(i)));
        }
        // A three-second video, older than the pictures: the last tile.
        QFile video(pictures.filePath(QStringLiteral("clip.avi")));
        ASSERT_TRUE(video.open(QIODevice::WriteOnly));
        video.write(mjpegAvi());
        video.setFileTime(QDateTime::currentDateTime().addDays(-1),
                          QFileDevice::FileModificationTime);
        video.close();
        qputenv("KORVI_PICTURES_DIR", QFile::encodeName(pictures.path()));
        HomeUi::SetUp();
        if (HasFatalFailure()) return;
        window->resize(420, 820);
        conversationId = minhDirectId();
        ASSERT_FALSE(conversationId.isEmpty());
        QQmlExpression open(
            qmlContext(window), window,
            QStringLiteral("NavigatorKey.navigator.pushNamed('/chat', { conversation: "
                           "AppContext.conversationList.conversation('%1') })")
                .arg(conversationId));
        ASSERT_TRUE(open.evaluate().toBool());
        ASSERT_TRUE(waitUntil([&] { return route() == "/chat"; }));
        ASSERT_TRUE(waitUntil([&] {
            return chat() && !chat()->isLoading() && find("inputBarField") &&
                   messages()->property("count").toInt() > 0 &&
                   find("chatPage")->mapToScene({0, 0}).x() == 0;
        }));
    }
    void TearDown() override {
        HomeUi::TearDown();
        qunsetenv("KORVI_PICTURES_DIR");
    }
    QString route() const { return window->property("currentRoute").toString(); }
    ChatVM* chat() const { return client->context()->viewModels()->find<ChatVM>(conversationId); }
    QQuickItem* page() const { return find("chatPage"); }
    // The page's own list, not the desktop pane's under it.
    QQuickItem* messages() const { return below(page(), "chatMessages"); }
    MessageDto newest() const {
        const QVariant m = chat()->messageAt(chat()->messagesModel()->rowCount() - 1);
        return m.value<MessageDto>();
    }
    // The newest message is the server's copy (not the optimistic one) and matches.
    bool newestIsFromServer(const std::function<bool(const MessageDto&)>& matches) const {
        const MessageDto m = newest();
        return !m.id.startsWith(QStringLiteral("local-")) && !m.sendStatus && matches(m);
    }
    QString panel() const { return page()->property("inputPanel").toString(); }
    void key(int k) { QTest::keyClick(window, static_cast<Qt::Key>(k)); }

    QTemporaryDir pictures;
    QString conversationId;
};

TEST_F(ChatPageUi, SendsATextAnEmojiAndAPictureAndOpensTheDetailPage) {
#ifdef SCREENS_DIR
    shoot("chat-page.png");
#endif
    // A text, typed and sent with Enter.
    click(find("inputBarField"));
    typeText(QStringLiteral("Chào anh Minh"));
    EXPECT_EQ(named(QStringLiteral("Gửi")), find("inputBarAction"));
    key(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] {
        return newestIsFromServer([](const MessageDto& m) { return m.content == "Chào anh Minh"; });
    }));
    EXPECT_EQ(find("inputBarField")->property("text").toString(), QString());

    // An emoji from the panel: the button turns into the keyboard and the panel opens.
    click(find("inputBarEmoji"));
    ASSERT_TRUE(waitUntil([&] { return panel() == "emoji" && find("emojiPanel"); }));
    EXPECT_EQ(find("inputBarEmoji")->property("tooltip").toString(), QStringLiteral("Bàn phím"));
    click(find("emojiCategory_smileys"));
    QObject* grid = find("emojiPanelPicker")->property("grid").value<QObject*>();
    ASSERT_TRUE(waitUntil([&] { return grid->property("count").toInt() > 0; }));
    QQuickItem* cell = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, cell),
                                  Q_ARG(int, 0));
        return cell != nullptr;
    }));
#ifdef SCREENS_DIR
    shoot("chat-page-emoji-panel.png");
#endif
    click(cell);
    const QString emoji = find("inputBarField")->property("text").toString();
    ASSERT_FALSE(emoji.isEmpty());
    EXPECT_EQ(chat()->messageText(), emoji);
    click(find("inputBarAction"));
    EXPECT_TRUE(waitUntil([&] {
        return newestIsFromServer([&](const MessageDto& m) { return m.content == emoji; });
    }));

    // A picture from the photo grid over the generated folder.
    EXPECT_EQ(find("inputBarAction")->property("tip").toString(), QStringLiteral("Đính kèm"));
    click(find("inputBarAction"));
    ASSERT_TRUE(waitUntil([&] { return panel() == "attachments" && find("attachmentGrid"); }));
    QQuickItem* photos = find("attachmentGrid");
    ASSERT_TRUE(waitUntil([&] { return photos->property("count").toInt() == 6; }));
    QQuickItem* tile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QMetaObject::invokeMethod(photos, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, tile),
                                  Q_ARG(int, 1));
        return tile && find("attachmentPanel")->mapToScene({0, 0}).y() < window->height();
    }));
    QTest::qWait(300);  // the thumbnails, for the eye
    click(tile);
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* send = find("attachmentSend");
        return send && send->isVisible();
    }));
#ifdef SCREENS_DIR
    shoot("chat-page-attachment-panel.png");
#endif
    EXPECT_EQ(find("attachmentSend")->property("text").toString(), QStringLiteral("Gửi 1"));
    click(find("attachmentSend"));
    EXPECT_EQ(panel(), QStringLiteral("none"));
    EXPECT_TRUE(waitUntil(
        [&] {
            return newestIsFromServer(
                [](const MessageDto& m) { return m.attachments.size() == 1; });
        },
        20000));

    // The detail page, and back to the chat.
    click(find("chatPageInfo"));
    ASSERT_TRUE(waitUntil([&] { return route() == "/chat/detail"; }));
    QQuickItem* detail = find("chatDetailPage");
    ASSERT_TRUE(detail);
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* info = below(detail, "conversationInfoView");
        return info && info->isVisible() && detail->mapToScene({0, 0}).x() == 0;
    }));
#ifdef SCREENS_DIR
    shoot("chat-page-detail.png");
#endif
    click(below(detail, "detailBack"));
    EXPECT_TRUE(waitUntil([&] { return route() == "/chat"; }));
    // The closed page goes once its exit is over.
    EXPECT_TRUE(waitUntil([&] { return !find("chatDetailPage"); }));

    // The detail page's search closes it and opens the search bar in place of the header;
    // Escape in its field closes the search again.
    click(find("chatPageInfo"));
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* d = find("chatDetailPage");
        return route() == "/chat/detail" && d && d->mapToScene({0, 0}).x() == 0;
    }));
    click(named(QStringLiteral("Tìm tin nhắn"), find("chatDetailPage")));
    EXPECT_TRUE(waitUntil([&] { return route() == "/chat" && chat()->isSearching(); }));
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* field = find("chatSearchField");
        return field && field->isVisible() && field->hasActiveFocus();
    }));
    EXPECT_FALSE(find("inputBarField")->isVisible());
}

TEST_F(ChatPageUi, BackUndoesThePanelTheSelectionAndTheEditBeforeLeaving) {
    // An open panel closes first.
    click(find("inputBarEmoji"));
    ASSERT_TRUE(waitUntil([&] { return panel() == "emoji"; }));
    click(find("chatPageBack"));
    EXPECT_EQ(panel(), QStringLiteral("none"));
    EXPECT_EQ(route(), QStringLiteral("/chat"));

    // A selection is cleared.
    auto* selection = client->context()->viewModels()->find<MessageSelectionVM>(conversationId);
    ASSERT_TRUE(selection);
    QString selectable;
    for (int i = chat()->messagesModel()->rowCount() - 1; i >= 0 && selectable.isEmpty(); --i) {
        const MessageDto m = chat()->messageAt(i).value<MessageDto>();
        if (ChatViewShared::canSelect(m)) selectable = m.id;
    }
    ASSERT_FALSE(selectable.isEmpty());
    QMetaObject::invokeMethod(page(), "toggleSelected", Q_ARG(QVariant, selectable),
                              Q_ARG(QVariant, false));
    ASSERT_TRUE(waitUntil([&] { return selection->count() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return find("chatPageSelectionCount")->isVisible(); }));
    key(Qt::Key_Escape);
    EXPECT_EQ(selection->count(), 0);
    EXPECT_EQ(route(), QStringLiteral("/chat"));

    // An edit is cancelled, its text gone from the field.
    ChatVM* c = chat();
    click(find("inputBarField"));
    typeText(QStringLiteral("Bản gốc"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return newestIsFromServer([](const MessageDto& m) { return m.content == "Bản gốc"; });
    }));
    QMetaObject::invokeMethod(page(), "startEdit", Q_ARG(QVariant, QVariant::fromValue(newest())));
    ASSERT_TRUE(c->state().editing.has_value());
    EXPECT_EQ(find("inputBarAction")->property("tip").toString(), QStringLiteral("Lưu"));
    click(find("chatPageBack"));
    EXPECT_FALSE(c->state().editing.has_value());
    EXPECT_EQ(route(), QStringLiteral("/chat"));
    EXPECT_EQ(find("inputBarField")->property("text").toString(), QString());

    // Nothing left to undo: back leaves the page.
    click(find("chatPageBack"));
    EXPECT_TRUE(waitUntil([&] { return route() == "/home"; }));
    // Once its exit is over, the page is gone with its timers.
    EXPECT_TRUE(waitUntil([&] { return !find("chatPage"); }));
}

TEST_F(ChatPageUi, GalleryFromThePanelSendsTheChosenPhotosAsOneAlbum) {
    click(find("inputBarAction"));
    ASSERT_TRUE(waitUntil([&] { return panel() == "attachments" && find("attachmentGrid"); }));
    QQuickItem* photos = find("attachmentGrid");
    ASSERT_TRUE(waitUntil([&] { return photos->property("count").toInt() == 6; }));

    // The video's tile shows its length, read from the file.
    QQuickItem* videoTile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QMetaObject::invokeMethod(photos, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, videoTile),
                                  Q_ARG(int, 5));
        return videoTile != nullptr;
    }));
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* duration = below(videoTile, "assetDuration");
        return duration && duration->isVisible() &&
               duration->property("text").toString() == QStringLiteral("0:03");
    }));

    // Held down, a photo shows its preview until it is let go.
    QQuickItem* tile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QMetaObject::invokeMethod(photos, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, tile),
                                  Q_ARG(int, 0));
        return tile != nullptr;
    }));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centreOf(tile));
    QQuickItem* preview = find("assetPreview");
    ASSERT_TRUE(waitUntil([&] { return preview->property("status").toString() == "ready"; }));
#ifdef SCREENS_DIR
    shoot("chat-page-photo-preview.png");
#endif
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, centreOf(tile));
    EXPECT_TRUE(waitUntil([&] { return !preview->isVisible(); }));
    // The long press chose nothing.
    EXPECT_EQ(find("attachmentPanel")->property("chosen").toList().size(), 0);

    click(named(QStringLiteral("Thư viện"), find("attachmentActions")));
    ASSERT_TRUE(waitUntil([&] { return find("galleryView") && panel() == "none"; }));
    QQuickItem* albums = find("galleryAlbums");
    ASSERT_TRUE(waitUntil([&] { return albums && albums->property("count").toInt() == 2; }));
    QTest::qWait(300);  // the covers, for the eye
#ifdef SCREENS_DIR
    shoot("chat-page-gallery-albums.png");
#endif
    // The album of all photos first, then the folder.
    QQuickItem* travel = find("galleryAlbum_1");
    ASSERT_TRUE(travel);
    EXPECT_EQ(named(QStringLiteral("Du lịch, 2 mục")), travel);
    click(travel);
    QQuickItem* grid = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        grid = find("galleryAlbumGrid");
        return grid && grid->property("count").toInt() == 2 &&
               !find("galleryView")->property("stack").value<QObject*>()->property("busy").toBool();
    }));
    QQuickItem* first = nullptr;
    QQuickItem* second = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, first),
                                  Q_ARG(int, 0));
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, second),
                                  Q_ARG(int, 1));
        return first && second;
    }));
    click(second);
    click(first);
    ASSERT_TRUE(waitUntil([&] { return find("gallerySend") && find("gallerySend")->isVisible(); }));
#ifdef SCREENS_DIR
    shoot("chat-page-gallery-album.png");
#endif
    click(find("gallerySend"));
    EXPECT_TRUE(waitUntil([&] { return !find("galleryView"); }));
    EXPECT_TRUE(waitUntil(
        [&] {
            return newestIsFromServer(
                [](const MessageDto& m) { return m.attachments.size() == 2; });
        },
        20000));
}

// Hold to record on the page, with a recorder that answers at once (the machine may have no
// microphone): sliding past the halfway mark arms the cancel, and lifting then sends nothing.
TEST_F(ChatPageUi, SlidingTheHeldMicrophoneLeftCancelsTheVoiceNote) {
    QQuickItem* bar = find("chatInputBar");
    QQmlExpression fake(
        qmlContext(bar), bar,
        QStringLiteral("recorder = { calls: [], elapsed: 4200,"
                       "  start: function() { this.calls.push('start'); return 'started' },"
                       "  stop: function() { this.calls.push('stop'); return null },"
                       "  cancel: function() { this.calls.push('cancel') } }"));
    fake.evaluate();
    ASSERT_FALSE(fake.hasError()) << qPrintable(fake.error().toString());
    const auto calls = [&] {
        QQmlExpression read(qmlContext(bar), bar, QStringLiteral("recorder.calls.join(',')"));
        return read.evaluate().toString();
    };
    const QPoint mic = centreOf(find("inputBarMic"));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, mic);
    ASSERT_TRUE(waitUntil([&] { return find("inputBarRecording")->isVisible(); }));
    QTest::mouseMove(window, mic - QPoint(60, 0));
    EXPECT_FALSE(bar->property("armed").toBool());
#ifdef SCREENS_DIR
    shoot("chat-page-recording.png");
#endif
    QTest::mouseMove(window, QPoint(20, mic.y()));
    EXPECT_TRUE(bar->property("armed").toBool());
#ifdef SCREENS_DIR
    shoot("chat-page-recording-armed.png");
#endif
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(20, mic.y()));
    EXPECT_EQ(calls(), QStringLiteral("start,cancel"));
    EXPECT_FALSE(bar->property("recording").toBool());
    EXPECT_TRUE(find("inputBarField")->isVisible());
}
