#include <QClipboard>
#include <QMimeData>

#include "home_window_fixture.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/message_selection_vm.h"

namespace {

// The chat pane of the real window, open on lan.tran's direct conversation with minh.le.
class ChatPaneUi : public HomeUi {
protected:
    void SetUp() override {
        HomeUi::SetUp();
        if (HasFatalFailure()) return;
        window->resize(1280, 800);
        conversationId = minhDirectId();
        ASSERT_FALSE(conversationId.isEmpty());
        open(conversationId);
    }

    void open(const QString& id) {
        client->context()->viewModels()->find<SelectedConversationVM>()->set(id);
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem* p = find("chatPane");
            return p && p->property("conversationId").toString() == id && chat() &&
                   !chat()->isLoading() && !chat()->isFetchingLatest() && rows() > 0;
        }));
        QTest::qWait(100);
    }

    ChatVM* chat() const { return client->context()->viewModels()->find<ChatVM>(conversationId); }
    QQuickItem* pane() const { return find("chatPane"); }
    QQuickItem* list() const { return find("chatMessages"); }
    QQuickItem* input() const { return find("composerInput"); }
    int rows() const { return list() ? list()->property("count").toInt() : 0; }
    // The message a row shows; row 0 is the newest.
    QQuickItem* rowItem(int row) const {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                  Q_ARG(int, row));
        return item;
    }
    MessageDto shown(int row) const {
        QQuickItem* item = rowItem(row);
        return item ? item->property("message").value<MessageDto>() : MessageDto{};
    }
    int shownCount(const QString& content) const {
        int n = 0;
        for (const MessageDto& m : chat()->state().messages) n += m.content == content;
        return n;
    }
    int serverCount(const QString& content) const {
        int n = 0;
        for (const auto& m : server->state().store.messages(conversationId))
            n += m.content == content;
        return n;
    }
    void type(const QString& text) {
        input()->forceActiveFocus();
        typeText(text);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window, key, modifiers);
    }
    QVariant call(const char* method, const QVariant& a = {}) {
        QVariant out;
        QMetaObject::invokeMethod(pane(), method, Q_RETURN_ARG(QVariant, out), Q_ARG(QVariant, a));
        return out;
    }
    bool fromMinh(const QString& text) {
        return await(minh->hub().sendMessage(
            SendMessageRequest::text(conversationId, text, std::nullopt, newClientId())));
    }
    double distanceFromNewest() const {
        QVariant d;
        QMetaObject::invokeMethod(list(), "distanceFromNewest", Q_RETURN_ARG(QVariant, d));
        return d.toDouble();
    }

    QString conversationId;
};

TEST_F(ChatPaneUi, ASentTextReplacesItsOptimisticCopyAndAReplyCarriesItsQuote) {
    type(QStringLiteral("Chào anh Minh"));
    press(Qt::Key_Return);
    EXPECT_EQ(input()->property("text").toString(), QString());
    ASSERT_TRUE(waitUntil([&] {
        const MessageDto newest = shown(0);
        return newest.content == QStringLiteral("Chào anh Minh") && !newest.sendStatus;
    }));
    EXPECT_EQ(shownCount(QStringLiteral("Chào anh Minh")), 1);
    EXPECT_EQ(serverCount(QStringLiteral("Chào anh Minh")), 1);
    // The row shows the server's record, not the optimistic one.
    bool known = false;
    for (const auto& m : server->state().store.messages(conversationId))
        known = known || m.id == shown(0).id;
    EXPECT_TRUE(known);

    // Reply from the hover action, then Shift+Enter makes a second line.
    const MessageDto target = shown(0);
    QMetaObject::invokeMethod(pane(), "replyTo", Q_ARG(QVariant, QVariant::fromValue(target)));
    ASSERT_TRUE(chat()->state().replyingTo);
    type(QStringLiteral("dòng một"));
    press(Qt::Key_Return, Qt::ShiftModifier);
    type(QStringLiteral("dòng hai"));
    press(Qt::Key_Return);
    const QString text = QStringLiteral("dòng một\ndòng hai");
    ASSERT_TRUE(waitUntil([&] { return serverCount(text) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return shown(0).content == text && !shown(0).sendStatus; }));
    EXPECT_EQ(shown(0).replyToMessageId.value_or(QString()), target.id);
    EXPECT_FALSE(chat()->state().replyingTo);
}

TEST_F(ChatPaneUi, IncomingMessagesKeepAReaderInOldHistoryAndFollowOneAtTheBottom) {
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(fromMinh(QStringLiteral("Tin cũ số %1 để cuộn").arg(i)));
    ASSERT_TRUE(waitUntil([&] { return shownCount(QStringLiteral("Tin cũ số 39 để cuộn")) == 1; }));
    // Rows settle their heights as they are laid out: the view follows to the bottom.
    EXPECT_TRUE(waitUntil([&] { return std::abs(distanceFromNewest()) < 2.0; }));

    // At the bottom, a new message keeps the view at the bottom.
    ASSERT_TRUE(fromMinh(QStringLiteral("Tin mới khi ở cuối")));
    ASSERT_TRUE(
        waitUntil([&] { return shown(0).content == QStringLiteral("Tin mới khi ở cuối"); }));
    EXPECT_TRUE(waitUntil([&] { return std::abs(distanceFromNewest()) < 2.0; }));

    // Scrolled up, the rows on screen stay put when someone else writes.
    QMetaObject::invokeMethod(list(), "positionViewAtIndex", Q_ARG(int, 30),
                              Q_ARG(int, 1 /* ListView.Beginning */));
    QTest::qWait(200);
    const double away = distanceFromNewest();
    ASSERT_GT(away, 300);
    QVariant topRow;
    QMetaObject::invokeMethod(list(), "topIndex", Q_RETURN_ARG(QVariant, topRow));
    const QString topId = shown(topRow.toInt()).id;
    QQuickItem* topItem = rowItem(topRow.toInt());
    const double topY = topItem->mapToItem(list(), QPointF(0, 0)).y();

    ASSERT_TRUE(fromMinh(QStringLiteral("Tin đến khi đang đọc")));
    ASSERT_TRUE(waitUntil([&] {
        return chat()->state().messages.last().content == QStringLiteral("Tin đến khi đang đọc");
    }));
    QTest::qWait(200);
    EXPECT_GT(distanceFromNewest(), 300);
    EXPECT_NEAR(topItem->mapToItem(list(), QPointF(0, 0)).y(), topY, 1.0);
    QMetaObject::invokeMethod(list(), "topIndex", Q_RETURN_ARG(QVariant, topRow));
    EXPECT_EQ(shown(topRow.toInt()).id, topId);

    // An own message brings the reader down to it.
    type(QStringLiteral("Em đọc rồi"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return std::abs(distanceFromNewest()) < 2.0; }));
    EXPECT_EQ(shown(0).content, QStringLiteral("Em đọc rồi"));
}

TEST_F(ChatPaneUi, EscapeCancelsAnEditAndGivesTheDraftBackThenAnEditIsSaved) {
    type(QStringLiteral("Bản cần sửa"));
    press(Qt::Key_Return);
    ASSERT_TRUE(
        waitUntil([&] { return shown(0).content == "Bản cần sửa" && !shown(0).sendStatus; }));
    const MessageDto own = shown(0);
    type(QStringLiteral("nháp"));

    QMetaObject::invokeMethod(pane(), "startEdit", Q_ARG(QVariant, QVariant::fromValue(own)));
    EXPECT_EQ(input()->property("text").toString(), QStringLiteral("Bản cần sửa"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(chat()->state().editing);
    EXPECT_EQ(input()->property("text").toString(), QStringLiteral("nháp"));

    QMetaObject::invokeMethod(pane(), "startEdit", Q_ARG(QVariant, QVariant::fromValue(own)));
    for (int i = 0; i < 3; ++i) press(Qt::Key_Backspace);
    type(QStringLiteral("sửa xong"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown(0).content == QStringLiteral("Bản cần sửa xong"); }));
    EXPECT_TRUE(shown(0).isEdited);
    EXPECT_FALSE(chat()->state().editing);
    EXPECT_EQ(input()->property("text").toString(), QStringLiteral("nháp"));
    // The draft was kept for the conversation all along.
    EXPECT_EQ(client->context()->drafts()->draft(conversationId), QStringLiteral("nháp"));

    // A new pane for the conversation starts from its draft; sending it clears the draft.
    const QString here = conversationId;
    for (const ConversationDto& c : serverDirect())
        if (c.id != here) conversationId = c.id;
    open(conversationId);
    EXPECT_EQ(input()->property("text").toString(), QString());
    conversationId = here;
    open(here);
    ASSERT_TRUE(waitUntil([&] { return input()->property("text").toString() == "nháp"; }));
    input()->forceActiveFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return serverCount(QStringLiteral("nháp")) == 1; }));
    EXPECT_EQ(client->context()->drafts()->draft(conversationId), QString());
}

// The spare pane, made while the window is idle, holds no view model until an open takes it;
// then it is that conversation's pane: its rows, its draft, the keys in its composer.
TEST_F(ChatPaneUi, APaneMadeInTheBackgroundTakesTheNextConversationWithItsDraft) {
    QQuickItem* host = find("chatPaneHost");
    ASSERT_TRUE(host);
    auto spare = [&] { return host->property("spare").value<QQuickItem*>(); };
    type(QStringLiteral("nháp của Minh"));
    const QString minhId = conversationId;
    QString other;
    for (const ConversationDto& c : serverDirect())
        if (c.id != minhId) other = c.id;
    ASSERT_FALSE(other.isEmpty());

    for (const QString& id : {other, minhId}) {
        ASSERT_TRUE(waitUntil([&] { return spare() != nullptr; }, 20000));
        QQuickItem* taken = spare();
        EXPECT_EQ(client->context()->viewModels()->find<ChatVM>(QString()), nullptr);
        conversationId = id;
        open(id);
        EXPECT_EQ(pane(), taken);
        EXPECT_TRUE(pane()->isVisible());
        EXPECT_EQ(chat()->conversationId(), id);
        ASSERT_TRUE(waitUntil([&] { return input()->hasActiveFocus(); }));
        drainQueuedCalls();
        const QString draft = id == minhId ? QStringLiteral("nháp của Minh") : QString();
        EXPECT_EQ(input()->property("text").toString(), draft);
        EXPECT_EQ(chat()->messageText(), draft);
        // Its shortcuts are the window's now.
        press(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return chat()->isSearching(); }));
        QMetaObject::invokeMethod(pane(), "closeSearch");
        ASSERT_TRUE(waitUntil([&] { return !chat()->isSearching() && input()->hasActiveFocus(); }));
        // The pane before it is gone with its hold on its conversation.
        const QString before = id == minhId ? other : minhId;
        ASSERT_TRUE(waitUntil(
            [&] { return client->context()->viewModels()->find<ChatVM>(before) == nullptr; }));
    }
    EXPECT_EQ(client->context()->drafts()->draft(other), QString());
    EXPECT_EQ(client->context()->drafts()->draft(minhId), QStringLiteral("nháp của Minh"));
}

TEST_F(ChatPaneUi, SearchFindsAccentlessMatchesAndStepsThroughThem) {
    ASSERT_TRUE(fromMinh(QStringLiteral("Báo cáo tuần này")));
    ASSERT_TRUE(fromMinh(QStringLiteral("Không liên quan")));
    ASSERT_TRUE(fromMinh(QStringLiteral("bao cao thang")));
    ASSERT_TRUE(waitUntil([&] { return shown(0).content == QStringLiteral("bao cao thang"); }));
    chat()->setSearchDebounceMs(0);

    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return chat()->isSearching() && find("chatSearchField"); }));
    EXPECT_FALSE(input()->isVisible());
    QQuickItem* field = find("chatSearchField");
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    typeText(QStringLiteral("bao cao"));
    ASSERT_TRUE(waitUntil([&] { return chat()->searchTotal() >= 2; }));
    const int total = chat()->searchTotal();
    // The newest match is current first; Enter steps to older ones, Shift+Enter back.
    auto current = [&] { return pane()->property("currentMatchId").toString(); };
    ASSERT_TRUE(waitUntil([&] { return !current().isEmpty(); }));
    const QString first = current();
    EXPECT_EQ(chat()->messageAt(chat()->currentMatchMessageIndex()).value<MessageDto>().content,
              QStringLiteral("bao cao thang"));
    EXPECT_EQ(find("searchLabel")->property("text").toString(), QStringLiteral("%1/%1").arg(total));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return current() != first; }));
    EXPECT_EQ(chat()->messageAt(chat()->currentMatchMessageIndex()).value<MessageDto>().content,
              QStringLiteral("Báo cáo tuần này"));
    press(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return current() == first; }));

    // No match: 0/0 and both arrows off.
    press(Qt::Key_A);
    press(Qt::Key_Z);
    ASSERT_TRUE(waitUntil([&] { return chat()->searchTotal() == 0; }));
    EXPECT_EQ(find("searchLabel")->property("text").toString(), QStringLiteral("0/0"));
    EXPECT_FALSE(find("searchOlder")->isEnabled());
    EXPECT_FALSE(find("searchNewer")->isEnabled());

    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !chat()->isSearching(); }));
    EXPECT_TRUE(input()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return input()->hasActiveFocus(); }));
}

TEST_F(ChatPaneUi, ATextSentOfflineIsDeliveredOnceAfterReconnecting) {
    server->refuseHubConnections(1500);
    server->dropUser(client->context()->session()->userId());
    ASSERT_TRUE(waitUntil([&] { return !client->context()->signalR()->isConnected(); }));
    type(QStringLiteral("Gửi lúc mất mạng"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown(0).content == QStringLiteral("Gửi lúc mất mạng"); }));
    EXPECT_EQ(shown(0).sendStatus, MessageSendStatus::Sending);
    EXPECT_EQ(serverCount(QStringLiteral("Gửi lúc mất mạng")), 0);

    ASSERT_TRUE(waitUntil([&] { return !shown(0).sendStatus; }, 15000));
    EXPECT_EQ(shown(0).content, QStringLiteral("Gửi lúc mất mạng"));
    EXPECT_EQ(shownCount(QStringLiteral("Gửi lúc mất mạng")), 1);
    EXPECT_EQ(serverCount(QStringLiteral("Gửi lúc mất mạng")), 1);
}

TEST_F(ChatPaneUi, SelectionBarCountsAndEscapeClearsIt) {
    auto* selection = client->context()->viewModels()->find<MessageSelectionVM>(conversationId);
    ASSERT_TRUE(selection);
    int selectable = 0;
    for (int row = 0; row < 6 && row < rows(); ++row) {
        const MessageDto m = shown(row);
        if (m.isDeleted || m.type == MessageType::System || m.sendStatus) continue;
        selection->toggle(m.id);
        ++selectable;
    }
    ASSERT_GT(selectable, 1);
    ASSERT_TRUE(waitUntil([&] { return find("selectionBar")->isVisible(); }));
    EXPECT_EQ(find("selectionCount")->property("text").toString(), QString::number(selectable));
    EXPECT_FALSE(input()->hasActiveFocus());
    press(Qt::Key_Escape);
    EXPECT_EQ(selection->count(), 0);
    EXPECT_FALSE(find("selectionBar")->isVisible());
}

// Offline, the chat pane says so with the list column: the banner is its own, not only the list's.
TEST_F(ChatPaneUi, OfflineTheChatPaneShowsTheBannerAsTheListDoes) {
    server->refuseHubConnections(60000);
    server->dropUser(client->context()->session()->userId());
    ASSERT_TRUE(waitUntil([&] { return !client->context()->signalR()->isConnected(); }));
    const QString offline = QStringLiteral("Không có mạng");
    EXPECT_TRUE(waitUntil([&] { return named(offline, pane()) != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return named(offline, find("conversationListPage")) != nullptr; }));
    // A screen reader hears it once: one alert in the whole window, though two banners show it.
    const auto alerts = [&] {
        int n = 0;
        QList<QQuickItem*> queue{window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem* item = queue.takeFirst();
            if (!item->isVisible()) continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item);
            n += a && a->role() == QAccessible::AlertMessage &&
                 a->text(QAccessible::Name) == offline;
            queue.append(item->childItems());
        }
        return n;
    };
    EXPECT_TRUE(waitUntil([&] { return alerts() == 1; }));
    drainQueuedCalls();
    EXPECT_EQ(alerts(), 1);
}

// A message deleted while selected leaves the selection: no tint, and the bar counts without it.
TEST_F(ChatPaneUi, AMessageDeletedWhileSelectedLeavesTheSelection) {
    ASSERT_TRUE(fromMinh(QStringLiteral("Tin sẽ bị xoá")));
    ASSERT_TRUE(fromMinh(QStringLiteral("Tin còn lại")));
    ASSERT_TRUE(waitUntil([&] { return shown(0).content == QStringLiteral("Tin còn lại"); }));
    const MessageDto doomed = shown(1);
    ASSERT_EQ(doomed.content, QStringLiteral("Tin sẽ bị xoá"));
    auto* selection = client->context()->viewModels()->find<MessageSelectionVM>(conversationId);
    selection->toggle(doomed.id);
    selection->toggle(shown(0).id);
    ASSERT_TRUE(waitUntil([&] {
        return find("selectionBar")->isVisible() &&
               find("selectionCount")->property("text").toString() == QStringLiteral("2");
    }));
    auto tinted = [&](int row) {
        QQuickItem* item = rowItem(row);
        QQuickItem* tint =
            item ? item->findChild<QQuickItem*>(QStringLiteral("selectionTint")) : nullptr;
        return tint && tint->isVisible();
    };
    ASSERT_TRUE(tinted(1));

    ASSERT_TRUE(await(minh->hub().deleteMessage(doomed.id, conversationId)));
    ASSERT_TRUE(waitUntil([&] { return shown(1).id == doomed.id && shown(1).isDeleted; }));
    EXPECT_EQ(selection->selectedIds(), QStringList{shown(0).id});
    EXPECT_EQ(find("selectionCount")->property("text").toString(), QStringLiteral("1"));
    EXPECT_FALSE(tinted(1));
    EXPECT_TRUE(tinted(0));
}

// The message menu opens from anywhere on the row, and not while messages are being selected.
TEST_F(ChatPaneUi, TheMessageMenuBelongsToTheWholeRowOutsideASelection) {
    ASSERT_TRUE(fromMinh(QStringLiteral("Tin có menu")));
    ASSERT_TRUE(waitUntil([&] { return shown(0).content == QStringLiteral("Tin có menu"); }));
    const QString entry = QStringLiteral("Chi tiết");
    struct Case {
        const char* name;
        bool onBubble;
        bool selecting;
        bool opens;
    };
    for (const Case& c : {Case{"beside the bubble", false, false, true},
                          Case{"on the bubble while selecting", true, true, false},
                          Case{"beside the bubble while selecting", false, true, false}}) {
        SCOPED_TRACE(c.name);
        auto* selection = client->context()->viewModels()->find<MessageSelectionVM>(conversationId);
        if (c.selecting) selection->start(shown(0).id);
        ASSERT_TRUE(waitUntil([&] { return find("selectionBar")->isVisible() == c.selecting; }));
        QQuickItem* row = rowItem(0);
        QQuickItem* bubble = row->findChild<QQuickItem*>(QStringLiteral("bubble"));
        ASSERT_TRUE(bubble);
        const QPointF centre =
            bubble->mapToItem(row, QPointF(bubble->width() / 2, bubble->height() / 2));
        // Others' messages stand at the left: the far right of the row is beside the bubble.
        const QPointF at = c.onBubble ? centre : QPointF(row->width() - 30, centre.y());
        ASSERT_GT(row->width() - 30, bubble->mapToItem(row, QPointF(bubble->width(), 0)).x());
        QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, row->mapToScene(at).toPoint());
        drainQueuedCalls();
        EXPECT_EQ(named(entry) != nullptr, c.opens);
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return named(entry) == nullptr; }));
        selection->clear();
    }
}

// In a group, the sender's name opens the direct conversation with the sender, as the avatar does.
TEST_F(ChatPaneUi, ASendersNameOrAvatarOpensTheirDirectConversation) {
    QString group, direct;
    const QString minhId = minh->session().userId();
    for (const ConversationDto& c : await(client->context()->api()->getConversations())) {
        if (c.type == ConversationType::Direct && c.name.contains(QStringLiteral("Minh")))
            direct = c.id;
        if (c.type != ConversationType::Group || c.isLocked || !c.lastMessage || !c.participants)
            continue;
        for (const MemberDto& m : *c.participants)
            if (m.userId == minhId) group = c.id;
    }
    ASSERT_FALSE(group.isEmpty());
    ASSERT_FALSE(direct.isEmpty());
    const QString name = minh->session().displayName();
    for (const char* target : {"name", "avatar"}) {
        SCOPED_TRACE(target);
        conversationId = group;
        open(group);
        ASSERT_TRUE(fromMinh(QStringLiteral("Mọi người xem nhé")));
        ASSERT_TRUE(waitUntil([&] {
            return shown(0).content == QStringLiteral("Mọi người xem nhé") &&
                   shown(0).senderId == minhId;
        }));
        QQuickItem* row = rowItem(0);
        QQuickItem* control = QLatin1String(target) == QLatin1String("name")
                                  ? named(name, row)
                                  : row->findChild<QQuickItem*>(QStringLiteral("senderAvatar"));
        ASSERT_TRUE(control);
        click(control);
        EXPECT_TRUE(waitUntil([&] { return selectedId() == direct; }));
    }
}

// Files dropped on the composer join the tray, as those dropped on the messages do.
TEST_F(ChatPaneUi, FilesDroppedOnTheMessagesOrTheComposerJoinTheTray) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("báo cáo.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("quý ba");
    file.close();
    for (const char* target : {"chatMessages", "composerInput"}) {
        SCOPED_TRACE(target);
        chat()->clearPendingFiles();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = centreOf(find(target));
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window, &move);
        EXPECT_TRUE(pane()->property("dragging").toBool());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window, &drop);
        EXPECT_FALSE(pane()->property("dragging").toBool());
        ASSERT_EQ(chat()->state().pendingFiles.size(), 1);
        EXPECT_EQ(chat()->state().pendingFiles.first().name, QStringLiteral("báo cáo.txt"));
    }
}

// The pinned bar's own buttons do only their own action: the bar stays open and nothing jumps.
TEST_F(ChatPaneUi, ThePinnedBarsButtonsDoOnlyTheirOwnAction) {
    ASSERT_TRUE(fromMinh(QStringLiteral("Ghim thứ nhất")));
    ASSERT_TRUE(fromMinh(QStringLiteral("Ghim thứ hai")));
    ASSERT_TRUE(waitUntil([&] { return shown(0).content == QStringLiteral("Ghim thứ hai"); }));
    const qsizetype pinned = chat()->state().pinnedMessages.size() + 2;
    ASSERT_TRUE(await(chat()->togglePin(shown(1))));
    ASSERT_TRUE(await(chat()->togglePin(shown(0))));
    ASSERT_TRUE(waitUntil([&] { return chat()->state().pinnedMessages.size() == pinned; }));
    QQuickItem* bar = find("pinnedBar");
    QQuickItem* toggle = nullptr;
    // The bar grows to its toggle first.
    ASSERT_TRUE(waitUntil([&] {
        toggle = named(QStringLiteral("Xem tất cả"), bar);
        return toggle && toggle->y() + toggle->height() < bar->height();
    }));
    click(toggle);
    ASSERT_TRUE(bar->property("expanded").toBool());
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* collapse = named(QStringLiteral("Thu gọn"), bar);
        return collapse && collapse->y() + collapse->height() < bar->height();
    }));

    struct Case {
        const char* button;
        std::function<bool()> done;
    };
    QStringList contents;
    for (const MessageDto& m : chat()->state().pinnedMessages) contents << m.content;
    const QList<Case> cases{
        {"Sao chép",
         [&] {
             const QString copied = QGuiApplication::clipboard()->text();
             return !copied.isEmpty() && contents.contains(copied);
         }},
        {"Bỏ ghim", [&] { return named(QStringLiteral("Hủy")) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        QGuiApplication::clipboard()->clear();
        QQuickItem* button = named(QString::fromUtf8(c.button), bar);
        ASSERT_TRUE(button);
        click(button);
        EXPECT_TRUE(bar->property("expanded").toBool());
        EXPECT_TRUE(waitUntil(c.done));
        drainQueuedCalls();
        EXPECT_EQ(pane()->property("flashedId").toString(), QString());
    }
    click(named(QStringLiteral("Hủy")));
    EXPECT_EQ(chat()->state().pinnedMessages.size(), pinned);
}

// Pictures for the record: a busy group, the drop overlay and the pinned bar.
TEST_F(ChatPaneUi, Screens) {
    QString group;
    const QString minhId = minh->session().userId();
    for (const ConversationDto& c : await(client->context()->api()->getConversations())) {
        if (c.type != ConversationType::Group || c.isLocked || !c.lastMessage || !c.participants)
            continue;
        for (const MemberDto& m : *c.participants)
            if (m.userId == minhId) group = c.id;
    }
    ASSERT_FALSE(group.isEmpty());
    conversationId = group;
    open(group);
    ASSERT_TRUE(fromMinh(QStringLiteral("Mọi người xem giúp bản kế hoạch quý này nhé 📋")));
    ASSERT_TRUE(
        waitUntil([&] { return shown(0).content.startsWith(QStringLiteral("Mọi người")); }));
    await(chat()->togglePin(shown(0)));
    ASSERT_TRUE(waitUntil([&] { return !chat()->state().pinnedMessages.isEmpty(); }));
    shoot("chat_group.png");

    QMetaObject::invokeMethod(pane(), "replyTo", Q_ARG(QVariant, QVariant::fromValue(shown(0))));
    type(QStringLiteral("Em xem rồi ạ"));
    shoot("chat_replying.png");
    press(Qt::Key_Escape);
    EXPECT_FALSE(chat()->state().replyingTo);

    // Editing an own message, then the emoji picker over the composer.
    press(Qt::Key_Return);
    ASSERT_TRUE(
        waitUntil([&] { return shown(0).content == "Em xem rồi ạ" && !shown(0).sendStatus; }));
    QMetaObject::invokeMethod(pane(), "startEdit", Q_ARG(QVariant, QVariant::fromValue(shown(0))));
    shoot("chat_editing.png");
    press(Qt::Key_Escape);
    QMetaObject::invokeMethod(find("composerEmoji"), "toggle");
    ASSERT_TRUE(waitUntil([&] { return find("emojiPicker") != nullptr; }));
    find("emojiPicker")->setProperty("category", QStringLiteral("smileys"));
    shoot("chat_emoji_picker.png");
    QMetaObject::invokeMethod(find("composerEmoji"), "close");

    pane()->setProperty("dragging", true);
    shoot("chat_drop_overlay.png");
    pane()->setProperty("dragging", false);
}

}  // namespace
