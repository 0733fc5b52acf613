/*
 * Drives the client's window against an in-process server and checks what a user would see in it.
 * Each test starts from the signed-in window of HomeUi, causes a change through the server, a
 * second process, input events or the page's own functions, and polls with waitUntil until the
 * window has caught up. Expected values come from the server's records or from readings taken
 * before the change, so those have to be captured first.
 */
#include "home_window_fixture.h"

namespace {

TEST_F(HomeUi, ListShowsTheServersConversationsAndFollowsANewMessage) {
    const QList<ConversationDto> expected = serverDirect();
    ASSERT_FALSE(expected.isEmpty());
    // The rows are read by index below, so the view must first hold as many as the server's list.
    ASSERT_TRUE(waitUntil([&] { return rowCount("directRows") == expected.size(); }));
    for (int i = 0; i < expected.size(); ++i) {
        const ConversationDto shown = rowAt("directRows", i);
        EXPECT_EQ(shown.id, expected[i].id) << i;
        EXPECT_EQ(shown.lastMessage->preview(), expected[i].lastMessage->preview()) << i;
        EXPECT_EQ(shown.unreadCount, expected[i].unreadCount) << i;
    }
    // Kept for the end of the test: with a total of 3 the title reads "(3) Korvi Chat" here and
    // must read "(4) Korvi Chat" after the message.
    const int total = client->context()->conversationList()->unreadTotal();
    EXPECT_EQ(window->title(), QStringLiteral("(%1) Korvi Chat").arg(total));

    // minh.le writes into a direct conversation that is not at the top.
    QString target;
    for (const ConversationDto& c : expected)
        if (c.name.contains(QStringLiteral("Minh"))) target = c.id;
    ASSERT_FALSE(target.isEmpty());
    // Read from the list fetched before sending, so the row must later show exactly one more.
    const int before = [&] {
        for (const ConversationDto& c : expected)
            if (c.id == target) return c.unreadCount;
        return 0;
    }();
    ASSERT_TRUE(await(minh->hub().sendMessage(SendMessageRequest::text(
        target, QStringLiteral("Chị ơi, em gửi bản mới"), std::nullopt, newClientId()))));

    // Position and count are tested in one poll, so a moment when only one of them has changed
    // does not end the wait.
    ASSERT_TRUE(waitUntil([&] {
        const ConversationDto first = rowAt("directRows", 0);
        return first.id == target && first.unreadCount == before + 1;
    }));
    EXPECT_EQ(rowAt("directRows", 0).lastMessage->content,
              QStringLiteral("Chị ơi, em gửi bản mới"));
    ASSERT_TRUE(waitUntil(
        [&] { return window->title() == QStringLiteral("(%1) Korvi Chat").arg(total + 1); }));
}

// A second start with a conversation brings this window forward and opens it.
TEST_F(HomeUi, SecondStartOpensTheRequestedConversation) {
    const QList<ConversationDto> expected = serverDirect();
    // With two or more rows the last differs from the first, so merely opening the top row would
    // not pass.
    ASSERT_GE(expected.size(), 2);
    const QString target = expected.last().id;

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("USERNAME", QString::fromLatin1(user));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(KORVICHAT_BIN, {QStringLiteral("--open-conversation=") + target});
    ASSERT_TRUE(second.waitForStarted(5000));
    // Polled instead of using waitForFinished, which would block this thread's event loop while
    // the second process may need this one to respond. NotRunning is also the state before a
    // start, hence waitForStarted above.
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(second.exitCode(), 0);

    // The other process may exit before its request has taken effect here, so the selection is
    // polled too.
    ASSERT_TRUE(waitUntil([&] { return selectedId() == target; }));
    EXPECT_EQ(client->context()->conversationList()->find(target)->unreadCount, 0);
    EXPECT_TRUE(window->isVisible());
}

// The row's "more" button only opens the row's menu: the conversation stays closed and unread.
TEST_F(HomeUi, TheMoreButtonOfARowOpensOnlyItsMenu) {
    window->resize(1280, 800);
    QString target;
    for (const ConversationDto& c : serverDirect())
        if (c.name.contains(QStringLiteral("Minh"))) target = c.id;
    ASSERT_FALSE(target.isEmpty());
    // Gives the row an unread message; with a count of 0 the checks at the end could not tell
    // whether the click had marked it read.
    ASSERT_TRUE(await(minh->hub().sendMessage(SendMessageRequest::text(
        target, QStringLiteral("Chị xem giúp em"), std::nullopt, newClientId()))));
    ASSERT_TRUE(waitUntil([&] {
        return rowAt("directRows", 0).id == target && rowAt("directRows", 0).unreadCount > 0;
    }));
    const int unread = rowAt("directRows", 0).unreadCount;
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(view("directRows"), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                              Q_ARG(int, 0));
    ASSERT_TRUE(row);

    // The pointer rests on the row first, because named() skips hidden items and the button may
    // show only on hover.
    QTest::mouseMove(window, centreOf(row));
    QQuickItem* more = nullptr;
    // The search stays below this row, so another row's button of the same name cannot be picked.
    ASSERT_TRUE(waitUntil([&] { return (more = named(QStringLiteral("Thêm"), row)) != nullptr; }));
    click(more);
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("Xoá hội thoại")) != nullptr; }));
    // The menu is on screen by now, so the click has been handled. An empty id means that nothing
    // is selected.
    EXPECT_EQ(selectedId(), QString());
    EXPECT_EQ(client->context()->conversationList()->find(target)->unreadCount, unread);
    EXPECT_EQ(rowAt("directRows", 0).unreadCount, unread);
}

// A toast raised while a modal dialog is open is drawn above the dialog's dimming.
TEST_F(HomeUi, ToastsShowAboveModalDialogs) {
    window->resize(1280, 800);
    QQuickItem* page = find("conversationListPage");
    ASSERT_TRUE(page);
    QMetaObject::invokeMethod(page, "confirmDelete",
                              Q_ARG(QVariant, QVariant::fromValue(rowAt("directRows", 0))));
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("Hủy")) != nullptr; }));
    const QVariantMap failure{{"ok", false}, {"error", QStringLiteral("Lỗi thử")}};
    QMetaObject::invokeMethod(page, "toast", Q_ARG(QVariant, failure));
    QQuickItem* toast = nullptr;
    // named() already accepts a partly faded item, so full opacity is awaited as well; a
    // half-faded toast would blend with what lies behind it and spoil the colour reading.
    ASSERT_TRUE(waitUntil([&] {
        toast = named(QStringLiteral("Lỗi thử"));
        return toast && toast->opacity() == 1.0;
    }));
    const QColor expected(toast->property("color").value<QColor>());
    // Left of the icon, inside the rounded corners: the toast's own ground, not dimmed.
    const QPoint at = toast->mapToScene(QPointF(6, toast->height() / 2)).toPoint();
    // The grabbed image is in device pixels while the point is in window coordinates: at a ratio
    // of 2, point (100, 40) is read from pixel (200, 80).
    const QImage shot = window->grabWindow();
    const QColor seen = shot.pixelColor(at * shot.devicePixelRatio());
    // The three channel differences are summed and may reach 3 in total, so (51, 49, 51) still
    // passes for (50, 50, 50), which leaves room for rounding but not for visible dimming.
    EXPECT_LE(std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green()) +
                  std::abs(seen.blue() - expected.blue()),
              3)
        << seen.name().toStdString() << " instead of " << expected.name().toStdString();
    click(named(QStringLiteral("Hủy")));
}

// Pictures of the home screen for the record: the list, search results and a row's menu.
TEST_F(HomeUi, Screens) {
    window->resize(1280, 800);
    QDir().mkpath(QStringLiteral(SCREENS_DIR));
    // A failed assertion in here leaves only the lambda, so the test goes on to its next step.
    auto shoot = [&](const char* name) {
        QTest::qWait(400);
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(QStringLiteral(SCREENS_DIR "/") + QLatin1String(name)));
    };
    shoot("home_list.png");

    QQuickItem* page = find("conversationListPage");
    ASSERT_TRUE(page);
    QMetaObject::invokeMethod(page, "openSearch", Q_ARG(QVariant, QStringLiteral("nguyen")));
    // Every row shown matches, accents or not.
    EXPECT_TRUE(waitUntil([&] {
        // An empty result keeps the wait going, and so does a row whose delegate is not ready,
        // since rowAt then returns a record without a name.
        const int n = rowCount("searchRows");
        for (int i = 0; i < n; ++i) {
            if (!search_text::searchMatches(rowAt("searchRows", i).name, QStringLiteral("nguyen")))
                return false;
        }
        return n > 0;
    })) << shownIds("searchRows").join(u',').toStdString();
    shoot("home_search.png");
    QMetaObject::invokeMethod(page, "closeSearch");
    // The menu below is built from row 0 of the direct list, so that list has to be back first.
    ASSERT_TRUE(waitUntil([&] { return rowCount("directRows") > 0; }));

    QVariant entries;
    QMetaObject::invokeMethod(page, "menuFor", Q_RETURN_ARG(QVariant, entries),
                              Q_ARG(QVariant, QVariant::fromValue(rowAt("directRows", 0))));
    QQuickItem* region = find("menuRegion");
    ASSERT_TRUE(region);
    const QPointF at = region->mapToGlobal(QPointF(220, 150));
    QMetaObject::invokeMethod(region, "openAt", Q_ARG(QVariant, at), Q_ARG(QVariant, entries));
    shoot("home_context_menu.png");
    QMetaObject::invokeMethod(region, "close");

    // Opening the top conversation shows its pane; Enter in the composer sends.
    const ConversationDto top = rowAt("directRows", 0);
    client->context()->viewModels()->find<SelectedConversationVM>()->set(top.id);
    // The composer is looked up only once the pane exists, as it appears in response to the
    // selection.
    ASSERT_TRUE(waitUntil([&] { return find("composerInput") != nullptr; }));
    QQuickItem* input = find("composerInput");
    // Key events go to the window, which passes them to the focused item; without focus Enter
    // would not reach the composer.
    input->forceActiveFocus();
    input->setProperty("text", QStringLiteral("Em gửi chị bản mới nhé"));
    QTest::keyClick(window, Qt::Key_Return);
    // The server runs in this process, so its store can be read directly to show that the message
    // really arrived.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& m : server->state().store.messages(top.id))
            if (m.content == QStringLiteral("Em gửi chị bản mới nhé")) return true;
        return false;
    }));
    EXPECT_EQ(input->property("text").toString(), QString());
    shoot("home_chat.png");
}

}  // namespace
