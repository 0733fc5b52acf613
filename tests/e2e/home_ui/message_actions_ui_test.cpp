/*
 * Drives the message menu, selection bar and forward picker in a running client window, and checks
 * both what the window shows and what the server ends up storing. SetUp finds the conversations by
 * name and opens the team group; open() records the current id, and the view model lookups and
 * send helpers work on that id. Messages are sent through the hub and read back from the chat by
 * newest(), so a test holds them as the client loaded them. Menu entries are read or run through
 * menuOf() and choose(), while the bar and the picker are mostly clicked. Delivery is checked by
 * taking idsIn() before an action and newIn() after it.
 */
#include <QClipboard>

#include "home_window_fixture.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/conversation_picker_vm.h"
#include "viewmodels/message_selection_vm.h"

namespace {

// The message menu, the selection bar and the forward picker of the real window, in lan.tran's
// team group.
class MessageActionsUi : public HomeUi {
protected:
    // A failed assertion in the base SetUp only returns from that function, so its result is
    // tested before the window is touched. Conversations are found by display name; for the direct
    // one any name containing "Minh" counts, and the last match wins.
    void SetUp() override {
        HomeUi::SetUp();
        if (HasFatalFailure()) return;
        window->resize(1280, 800);
        for (const ConversationDto& c : await(client->context()->api()->getConversations())) {
            if (c.name == QStringLiteral("Nhóm Phát triển ứng dụng")) teamId = c.id;
            if (c.name == QStringLiteral("Thông báo công ty")) lockedId = c.id;
            if (c.name == QStringLiteral("Dự án Korvi ERP")) projectId = c.id;
            if (c.type == ConversationType::Direct && c.name.contains(QStringLiteral("Minh")))
                minhDirectId = c.id;
        }
        ASSERT_FALSE(teamId.isEmpty());
        ASSERT_FALSE(lockedId.isEmpty());
        open(teamId);
    }

    // conversationId is set first because chat() looks the view model up by it. The wait covers
    // both sides: the pane must be bound to the new id and the view model must have finished its
    // first load and its fetch of the latest messages, otherwise newest() could search a
    // half-filled list.
    void open(const QString& id) {
        conversationId = id;
        client->context()->viewModels()->find<SelectedConversationVM>()->set(id);
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem* p = find("chatPane");
            return p && p->property("conversationId").toString() == id && chat() &&
                   !chat()->isLoading() && !chat()->isFetchingLatest();
        }));
    }
    // Looked up on each call rather than kept, so it follows open() to another conversation. It
    // can be null until the chat exists, which is why open() tests it.
    ChatVM* chat() const { return client->context()->viewModels()->find<ChatVM>(conversationId); }
    MessageSelectionVM* selection() const {
        return client->context()->viewModels()->find<MessageSelectionVM>(conversationId);
    }
    QQuickItem* pane() const { return find("chatPane"); }
    SignalRService& hub() const { return *client->context()->signalR(); }
    QString me() const { return client->context()->session()->userId(); }

    // The newest loaded message that passes `test`, once the chat shows one.
    MessageDto newest(const std::function<bool(const MessageDto&)>& test) const {
        // If the wait runs out, this default message with an empty id is returned and nothing is
        // reported here; a caller that depends on a match has to check the id. The list is walked
        // from its newest end, and messages that still carry a send status are passed over, so the
        // result is one the server has accepted.
        MessageDto found;
        waitUntil([&] {
            const auto& list = chat()->state().messages;
            for (auto it = list.crbegin(); it != list.crend(); ++it)
                if (!it->sendStatus && test(*it)) {
                    found = *it;
                    return true;
                }
            return false;
        });
        return found;
    }
    // The hub call tells only whether sending worked, so the message itself is fetched from the
    // chat by text and sender. Use a text not yet sent in the conversation, or an earlier message
    // with the same words may be returned.
    MessageDto sentText(const QString& text) {
        EXPECT_TRUE(await(hub().sendMessage(SendMessageRequest::text(conversationId, text))));
        return newest([&](const MessageDto& m) { return m.content == text && m.senderId == me(); });
    }
    MessageDto sentPicture(const QString& caption) {
        const AttachmentDto file = storedPicture();
        EXPECT_TRUE(await(hub().notifyFileUploaded(conversationId, file, caption)));
        return newest([&](const MessageDto& m) {
            return m.caption == caption && m.senderId == me() && !m.attachments.isEmpty();
        });
    }
    // A picture the server already keeps (one of lan.tran's conversations), sent again.
    AttachmentDto storedPicture() {
        // The first image with an id is taken, whichever conversation holds it. Reusing a stored
        // file means no upload is needed before the message is announced.
        for (const ConversationDto& c : await(client->context()->api()->getConversations()))
            for (const MessageDto& m : serverMessages(c.id))
                for (const AttachmentDto& f : m.attachments)
                    if (f.isImage() && !f.id.isEmpty()) return f;
        // Reached when no conversation holds an image: a fixed description of a PNG file, enough
        // to announce a picture message.
        AttachmentDto f;
        f.id = QStringLiteral("f-so-do");
        f.fileName = QStringLiteral("so-do.png");
        f.contentType = QStringLiteral("image/png");
        f.url = QStringLiteral("api/files/f-so-do");
        f.sizeBytes = 2048;
        return f;
    }
    MessageDto sentLocation() {
        LocationDto place;
        place.latitude = 21.0285;
        place.longitude = 105.8542;
        place.address = QStringLiteral("Hà Nội");
        EXPECT_TRUE(await(hub().sendMessage(SendMessageRequest::location(conversationId, place))));
        // No text is given for a location, so it is recognised by its kind and sender instead of
        // by content.
        return newest([&](const MessageDto& m) { return m.location && m.senderId == me(); });
    }

    // The labels of the message menu as the pane opens it, or the selection bar's entries.
    QVariantList menuOf(const MessageDto& m) {
        // Emptying the entries first makes sure that what is read afterwards comes from this
        // opening and not from an earlier menu. The menu is left open, so the caller ends with
        // closeMenu().
        QQuickItem* region = find("chatMenuRegion");
        region->setProperty("entries", QVariantList{});
        // Functions written in QML take their untyped parameters as QVariant, so the message and
        // the position are both wrapped; a plain argument type would not match the method.
        QMetaObject::invokeMethod(pane(), "openMenu", Q_ARG(QVariant, QVariant::fromValue(m)),
                                  Q_ARG(QVariant, QVariant(window->mapToGlobal(QPoint(600, 300)))));
        drainQueuedCalls();
        return listOf(region->property("entries"));
    }
    void closeMenu() {
        QMetaObject::invokeMethod(find("chatMenuRegion"), "close");
        // "Chi tiết" stands for the whole menu here because it is in each label list these tests
        // expect, for polls and the locked group too. A menu without it would look closed at once.
        EXPECT_TRUE(waitUntil([&] { return menuItem(QStringLiteral("Chi tiết")) == nullptr; }));
    }
    // A shown entry of the open message menu.
    QQuickItem* menuItem(const QString& label) const {
        // Walks the item tree breadth first and drops a hidden or fully transparent item with its
        // whole subtree. The opacity test is needed as well as isVisible(), since an item at
        // opacity 0 still counts as visible in Qt Quick and its children report their own opacity.
        QList<QQuickItem*> queue{window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem* item = queue.takeFirst();
            if (!item->isVisible() || item->opacity() <= 0) continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item);
            if (a && a->role() == QAccessible::MenuItem && a->text(QAccessible::Name) == label)
                return item;
            queue.append(item->childItems());
        }
        return nullptr;
    }
    // Opens the message's menu and runs one of its entries' actions, as the entry does when
    // pressed.
    void choose(const MessageDto& m, const QString& label) {
        menuOf(m);
        // The entries are taken as a script value before the menu closes. That keeps the array and
        // its action functions alive and callable whatever closing does to the region's property,
        // which the plain list from menuOf() is not used for.
        const QJSValue entries = find("chatMenuRegion")->property("entries").value<QJSValue>();
        closeMenu();
        const int n = entries.property("length").toInt();
        for (int i = 0; i < n; ++i) {
            if (entries.property(i).property("label").toString() != label) continue;
            // A script exception does not reach C++ as an exception; call() returns an error
            // object, so the result has to be tested for the failure to show.
            const QJSValue result = entries.property(i).property("action").call();
            ASSERT_FALSE(result.isError()) << result.toString().toStdString();
            return;
        }
        ADD_FAILURE() << "no entry " << label.toStdString();
    }
    // A QML list property read from C++.
    static QVariantList listOf(const QVariant& value) {
        // An array assigned in QML arrives wrapped in a QJSValue and has to be unwrapped first,
        // while a list set from C++ is already a QVariantList. Both forms occur, as menuOf()
        // itself writes the second.
        if (value.metaType() == QMetaType::fromType<QJSValue>())
            return value.value<QJSValue>().toVariant().toList();
        return value.toList();
    }
    static QStringList labelsOf(const QVariantList& entries) {
        QStringList out;
        for (const QVariant& e : entries) out << e.toMap().value("label").toString();
        return out;
    }
    QVariantList selectionEntries() const {
        return listOf(find("selectionBar")->property("actions"));
    }
    QVariantMap selectionEntry(const QString& label) const {
        // An unknown label gives an empty map, in which "enabled" reads as false and "reason" as
        // an empty text. Check the labels first where presence matters.
        for (const QVariant& e : selectionEntries())
            if (e.toMap().value("label").toString() == label) return e.toMap();
        return {};
    }
    void select(const QList<MessageDto>& messages) {
        // Toggling works on the present selection, so it is emptied first; a message left from an
        // earlier call would otherwise be switched off. The wait then compares the number shown in
        // the bar with the size of the list.
        selection()->clear();
        for (const MessageDto& m : messages) selection()->toggle(m.id);
        ASSERT_TRUE(waitUntil([&] {
            return find("selectionBar")->isVisible() &&
                   find("selectionCount")->property("text").toInt() == messages.size();
        }));
    }
    // Presses a selection pill as a user does.
    void pressPill(const QString& label) {
        QQuickItem* bar = find("selectionBar");
        QQuickItem* pill = named(label, bar);
        ASSERT_TRUE(pill);
        // The pills settle into place when the bar is laid out.
        ASSERT_TRUE(waitUntil([&] {
            // The pill's rectangle is brought into the bar's coordinates and only its left and
            // right edges are checked. Clicking while it still lies past an edge could miss it.
            const QRectF r = pill->mapRectToItem(bar, QRectF(0, 0, pill->width(), pill->height()));
            return r.left() >= 0 && r.right() <= bar->width();
        }));
        click(pill);
    }
    // Whether a shown text item reads `text`.
    bool textShown(const QString& text) const {
        QList<QQuickItem*> queue{window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem* item = queue.takeFirst();
            if (!item->isVisible() || item->opacity() <= 0) continue;
            // The text must match in full. The class is checked by name because other items, such
            // as buttons and fields, can have a "text" property too, and a name needs no private
            // Qt header.
            if (item->property("text").toString() == text && item->inherits("QQuickText"))
                return true;
            queue.append(item->childItems());
        }
        return false;
    }
    // The shown item whose accessible name starts with `prefix`.
    QQuickItem* namedStarting(const QString& prefix) const {
        QList<QQuickItem*> queue{window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem* item = queue.takeFirst();
            if (!item->isVisible() || item->opacity() <= 0) continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item);
            if (a && a->text(QAccessible::Name).startsWith(prefix)) return item;
            queue.append(item->childItems());
        }
        return nullptr;
    }
    QString toastStarting(const QString& prefix) const {
        QQuickItem* item = nullptr;
        // Waiting on a prefix and returning the full name lets a test compare the whole sentence,
        // so a wrong count or name shows in the failure. An empty string means nothing with that
        // prefix appeared in time.
        waitUntil([&] { return (item = namedStarting(prefix)) != nullptr; });
        if (!item) return {};
        return QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name);
    }
    QObject* dialog() const { return find("dialogHost")->property("current").value<QObject*>(); }
    ConversationPickerVM* picker() const {
        // Null when no dialog is open and also when the open one has no picker view model, so
        // waiting for a non-null result waits for the picker itself and not just for some dialog.
        QObject* d = dialog();
        return d ? d->property("vm").value<ConversationPickerVM*>() : nullptr;
    }
    // Ticks a target in the forward picker's conversation tab as a user does: search, click.
    void tick(const QString& title) {
        QQuickItem* search = find("pickerSearch");
        // The title serves both as the search text and as the accessible name of the row to click.
        // The search is emptied afterwards so that the next target starts from the unfiltered
        // list; earlier ticks stay in the view model's selection.
        search->setProperty("text", title);
        QQuickItem* row = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (row = named(title, find("pickerConversations"))); }));
        click(row);
        search->setProperty("text", QString());
    }
    // Presses the open confirmation's button.
    void pressDialogButton(const QString& label) {
        QQuickItem* button = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (button = named(label)) != nullptr; }));
        click(button);
    }
    // Read from the server and not from the client's chat, so it also works for conversations that
    // are not open. Take it before the action whose messages newIn() is to find.
    QSet<QString> idsIn(const QString& id) {
        QSet<QString> ids;
        for (const MessageDto& m : serverMessages(id)) ids.insert(m.id);
        return ids;
    }
    // Keeps the oldest-first order of serverMessages(), so tests can compare positions: a
    // forwarded location is at index 0 and the note sent after it at index 1.
    QList<MessageDto> newIn(const QString& id, const QSet<QString>& before) {
        QList<MessageDto> out;
        for (const MessageDto& m : serverMessages(id))
            if (!before.contains(m.id)) out << m;
        return out;
    }
    QList<MessageDto> serverMessages(const QString& id) {
        QList<MessageDto> list = await(client->context()->api()->getMessages(id));
        std::sort(list.begin(), list.end(),
                  [](const MessageDto& x, const MessageDto& y) { return x.sentAt < y.sentAt; });
        return list;
    }

    // conversationId is the conversation now open and changes with open(); the other ids are
    // filled once in SetUp and do not change.
    QString conversationId, teamId, lockedId, projectId, minhDirectId;
};

// Checks the entries for each kind of message one by one, then the selection bar for mixed
// selections, then both in the locked group. Messages by others and old ones are taken from the
// loaded history, the rest are sent here.
TEST_F(MessageActionsUi, TheMenuFollowsOwnershipTheLockTheKindAndTheDeleteLimit) {
    const MessageDto others = newest([&](const MessageDto& m) {
        return m.senderId != me() && m.type == MessageType::Text && !m.isDeleted &&
               !m.content.isEmpty();
    });
    const MessageDto old = newest([&](const MessageDto& m) {
        // The limit is 60 minutes; asking for more than 61 * 60 = 3660 seconds leaves a minute to
        // spare, so the message is past the limit on any clock reading during the test.
        return m.senderId == me() && m.type == MessageType::Text && !m.isDeleted &&
               m.sentAt.secsTo(QDateTime::currentDateTime()) > 61 * 60;
    });
    ASSERT_FALSE(others.id.isEmpty());
    ASSERT_FALSE(old.id.isEmpty());
    const MessageDto own = sentText(QStringLiteral("Tin của tôi"));
    const MessageDto picture = sentPicture(QStringLiteral("Bản vẽ mới"));
    ASSERT_TRUE(
        await(hub().createPoll(CreatePollRequest{conversationId,
                                                 QStringLiteral("Ăn trưa ở đâu?"),
                                                 {QStringLiteral("Cơm"), QStringLiteral("Phở")},
                                                 false})));
    const MessageDto poll = newest(
        [&](const MessageDto& m) { return m.type == MessageType::Poll && m.senderId == me(); });
    ASSERT_FALSE(poll.id.isEmpty());

    const QStringList common{"Trả lời", "Sao chép",   "Chuyển tiếp", "Lưu vào kho",
                             "Ghim",    "Chọn nhiều", "Chi tiết"};
    struct Case {
        const char* name;
        MessageDto message;
        QStringList labels;
    };
    // The label lists are compared in order, not as sets. The last case loses "Xoá" but keeps
    // "Sửa": the time limit applies to deleting, not to editing.
    const QList<Case> cases{
        {"someone else's text", others, common},
        {"an own text", own, common + QStringList{"Sửa", "Xoá"}},
        {"an own picture with a caption", picture, common + QStringList{"Xoá"}},
        {"a poll", poll, {"Trả lời", "Ghim", "Chọn nhiều", "Chi tiết", "Xoá"}},
        {"an own text past the delete limit", old, common + QStringList{"Sửa"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantList entries = menuOf(c.message);
        EXPECT_EQ(labelsOf(entries), c.labels);
        for (const QVariant& e : entries) {
            const bool red = e.toMap().contains("color");
            // Checks both directions: the delete entry must carry a colour, and no other entry
            // may.
            EXPECT_EQ(red, e.toMap().value("label").toString() == QStringLiteral("Xoá"));
        }
        closeMenu();
    }
    // "Sao chép" of the picture copies its caption.
    QGuiApplication::clipboard()->clear();
    // The clipboard was emptied just before, so text left there by something else cannot satisfy
    // the wait.
    choose(picture, QStringLiteral("Sao chép"));
    EXPECT_TRUE(waitUntil(
        [&] { return QGuiApplication::clipboard()->text() == QStringLiteral("Bản vẽ mới"); }));

    // The full menu, as it opens on the own text.
    menuOf(own);
    // The entries exist as data before they are drawn, so the screenshot waits until the last one
    // is on show.
    ASSERT_TRUE(waitUntil([&] { return menuItem(QStringLiteral("Xoá")) != nullptr; }));
    shoot("message_menu_full.png");
    closeMenu();

    // The selection bar: a poll blocks forwarding, an old message blocks deleting.
    select({own, poll, old});
    // All three messages are the user's own, so the reason given for "Xoá" must come from the age
    // of the old one. The poll blocks saving as well as forwarding.
    EXPECT_EQ(labelsOf(selectionEntries()),
              (QStringList{"Sao chép", "Chuyển tiếp", "Lưu vào kho", "Xoá"}));
    EXPECT_FALSE(selectionEntry("Chuyển tiếp").value("enabled").toBool());
    EXPECT_EQ(selectionEntry("Chuyển tiếp").value("reason").toString(),
              QStringLiteral("Không chuyển tiếp được bình chọn"));
    EXPECT_FALSE(selectionEntry("Lưu vào kho").value("enabled").toBool());
    EXPECT_EQ(selectionEntry("Xoá").value("reason").toString(),
              QStringLiteral("Chỉ xoá được tin nhắn gửi trong 60 phút"));
    // With someone else's text in the selection, the reason changes from age to ownership, while
    // forwarding and saving become possible again because the poll is gone.
    select({own, others});
    EXPECT_EQ(selectionEntry("Xoá").value("reason").toString(),
              QStringLiteral("Chỉ xoá được tin nhắn của bạn"));
    EXPECT_TRUE(selectionEntry("Chuyển tiếp").value("enabled").toBool());
    EXPECT_TRUE(selectionEntry("Lưu vào kho").value("enabled").toBool());
    // The disabled entry tells why on hover.
    select({own, poll});
    QQuickItem* forward = named(QStringLiteral("Chuyển tiếp"), find("selectionBar"));
    ASSERT_TRUE(forward);
    // The pointer is moved only once the pill's right edge lies at least 40 pixels inside the
    // window, at most 1240 for a width of 1280. Its centre is computed after that, so the hover
    // lands where the pill came to rest.
    ASSERT_TRUE(waitUntil([&] {
        return forward->mapToScene(QPointF(forward->width(), 0)).x() <= window->width() - 40;
    }));
    QTest::mouseMove(window, centreOf(forward));
    ASSERT_TRUE(
        waitUntil([&] { return textShown(QStringLiteral("Không chuyển tiếp được bình chọn")); }));
    shoot("selection_bar_disabled_reason.png");
    selection()->clear();

    // A locked group keeps only what does not change it.
    open(lockedId);
    const MessageDto announced = newest([&](const MessageDto& m) {
        return m.type == MessageType::Text && !m.isDeleted && !m.content.isEmpty();
    });
    // Compared with an unlocked group, replying and pinning are gone along with editing and
    // deleting. The message was picked without regard to its sender, and the reason expected below
    // is the lock.
    EXPECT_EQ(labelsOf(menuOf(announced)),
              (QStringList{"Sao chép", "Chuyển tiếp", "Lưu vào kho", "Chọn nhiều", "Chi tiết"}));
    closeMenu();
    select({announced});
    EXPECT_EQ(selectionEntry("Xoá").value("reason").toString(), QStringLiteral("Nhóm đã khoá"));
}

// Sends a text, a captioned picture and another text, copies them from the bar and rebuilds the
// expected clipboard text from the same messages. Copying must also empty the selection.
TEST_F(MessageActionsUi, CopyingThreeMessagesGivesThreeHeadedBlocks) {
    const QList<MessageDto> three{sentText(QStringLiteral("Dòng một")),
                                  sentPicture(QStringLiteral("Ảnh có chú thích")),
                                  sentText(QStringLiteral("Dòng ba"))};
    select(three);
    QGuiApplication::clipboard()->clear();
    pressPill(QStringLiteral("Sao chép"));
    QStringList blocks;
    for (const MessageDto& m : three) {
        const QString body = m.caption ? *m.caption : m.content;
        // Each block is a heading line of sender and local time followed by the body, for example
        // "Lan, [09:05 03/02/2025]" and then "Dòng một". Blocks are separated by one empty line; a
        // picture contributes its caption.
        blocks << m.senderName + ", [" + m.sentAt.toLocalTime().toString("HH:mm dd/MM/yyyy") +
                      "]\n" + body;
    }
    EXPECT_TRUE(
        waitUntil([&] { return QGuiApplication::clipboard()->text() == blocks.join("\n\n"); }));
    EXPECT_EQ(toastStarting(QStringLiteral("Đã sao chép")),
              QStringLiteral("Đã sao chép 3 tin nhắn"));
    EXPECT_EQ(selection()->count(), 0);
}

// One picture and one location, each with a note, through the menu and the picker.
TEST_F(MessageActionsUi, ForwardingOneMessageWithANoteSendsWhatItsKindCallsFor) {
    const QString note = QStringLiteral("Anh xem giúp");
    struct Case {
        const char* name;
        MessageDto message;
        int arrivals;
    };
    // A picture can carry the note as its caption, which replaces "Sơ đồ", so one message arrives.
    // A location has no place for it, so the note comes as a second message.
    const QList<Case> cases{{"picture: the note is its caption", sentPicture("Sơ đồ"), 1},
                            {"location: the note follows", sentLocation(), 2}};
    const QString targetName = QStringLiteral("Dự án Korvi ERP");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case because both forward to the same project; otherwise the second
        // case would count the picture from the first.
        const QSet<QString> before = idsIn(projectId);
        choose(c.message, QStringLiteral("Chuyển tiếp"));
        ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
        // The source conversation is not offered.
        find("pickerSearch")->setProperty("text", QStringLiteral("Nhóm Phát triển"));
        // The check that follows is for something absent, which gives no condition to wait on, so
        // the filter gets a fixed time to take effect.
        QTest::qWait(50);
        EXPECT_EQ(named(QStringLiteral("Nhóm Phát triển ứng dụng"), find("pickerConversations")),
                  nullptr);
        tick(targetName);
        find("pickerNote")->setProperty("text", note);
        click(find("pickerSend"));
        EXPECT_EQ(toastStarting(QStringLiteral("Đã chuyển tiếp")),
                  QStringLiteral("Đã chuyển tiếp tới ") + targetName);
        QList<MessageDto> arrived;
        ASSERT_TRUE(waitUntil([&] {
            arrived = newIn(projectId, before);
            return arrived.size() >= c.arrivals;
        }));
        // The wait accepts more messages than expected; this exact comparison catches a note or an
        // item sent twice.
        ASSERT_EQ(arrived.size(), c.arrivals);
        if (c.message.location) {
            EXPECT_EQ(arrived[0].location, c.message.location);
            EXPECT_EQ(arrived[1].content, note);
        } else {
            EXPECT_EQ(arrived[0].attachments.first().id, c.message.attachments.first().id);
            EXPECT_EQ(arrived[0].caption.value_or(QString()), note);
        }
        EXPECT_EQ(dialog(), nullptr);
    }
}

// Four selected messages to three targets, the second refusing: it is reported and stays
// chosen, the other two get all four and the note in order.
TEST_F(MessageActionsUi, ForwardingASelectionReportsTheRefusingTargetAndDeliversTheRest) {
    const QList<MessageDto> four{sentText(QStringLiteral("Một")),
                                 sentPicture(QStringLiteral("Hai")), sentLocation(),
                                 sentText(QStringLiteral("Bốn"))};
    select(four);
    pressPill(QStringLiteral("Chuyển tiếp"));
    ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
    QString refusingName, minhName;
    for (const ConversationDto& c : client->context()->conversationList()->state().conversations) {
        if (c.id == minhDirectId) minhName = c.name;
    }
    QString refusingId;
    // Picks a direct conversation other than Minh's and takes its title from the picker, as that
    // title is what tick() searches for and what the failure toast names.
    for (const auto& t : picker()->conversationTargets())
        if (t.conversation->type == ConversationType::Direct && t.key != minhDirectId) {
            refusingId = t.key;
            refusingName = t.title;
        }
    ASSERT_FALSE(refusingId.isEmpty());
    // The refusal has to be in place before sending. Snapshots are then taken for all three
    // targets, the refusing one included, to show later that nothing reached it.
    server->refuseMessagesIn(refusingId);
    const QStringList targets{minhDirectId, refusingId, projectId};
    QHash<QString, QSet<QString>> before;
    for (const QString& id : targets) before.insert(id, idsIn(id));
    tick(minhName);
    tick(refusingName);
    tick(QStringLiteral("Dự án Korvi ERP"));
    EXPECT_EQ(find("pickerSend")->property("text").toString(), QStringLiteral("Gửi (3)"));
    find("pickerNote")->setProperty("text", QStringLiteral("Tài liệu tuần này"));
    shoot("forward_picker_three_targets.png");

    click(find("pickerSend"));
    EXPECT_EQ(
        toastStarting(QStringLiteral("Không gửi được")),
        QStringLiteral("Không gửi được tới ") + refusingName + QStringLiteral(", hãy thử lại"));
    // The picker must still be there after the failure, so the test waits for sending to end and
    // not for the dialog to close. Only the refused target stays chosen, and with one target the
    // button shows no number.
    ASSERT_TRUE(waitUntil([&] { return picker() && !picker()->sending(); }));
    EXPECT_EQ(picker()->selectedKeys(), QStringList{refusingId});
    EXPECT_EQ(find("pickerSend")->property("text").toString(), QStringLiteral("Gửi"));
    // Five entries: the four messages in the order selected, then the note. Unlike the forwarding
    // of a single picture, the caption "Hai" is kept and the note follows on its own. The
    // location's text is read from the message, as the test did not choose it.
    const QStringList expected{"Một", "Hai", four[2].content, "Bốn", "Tài liệu tuần này"};
    for (const QString& id : {minhDirectId, projectId}) {
        QStringList shown;
        ASSERT_TRUE(waitUntil([&] {
            // Each attempt reads the server afresh, so the list is emptied first or entries would
            // pile up from one attempt to the next.
            shown.clear();
            for (const MessageDto& m : newIn(id, before.value(id)))
                shown << (m.caption ? *m.caption : m.content);
            return shown.size() >= expected.size();
        }));
        EXPECT_EQ(shown, expected);
    }
    EXPECT_TRUE(newIn(refusingId, before.value(refusingId)).isEmpty());
    // The selection in the chat stays until the picker reports success; closing answers false.
    EXPECT_EQ(selection()->count(), 4);
    QMetaObject::invokeMethod(dialog(), "close");
    ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
    EXPECT_EQ(selection()->count(), 4);
}

// Two texts and a picture: one question for the lot; the picture, deleted meanwhile, fails
// after the two texts were saved.
TEST_F(MessageActionsUi, SavingASelectionAsksOnceAndReportsAPartWayFailure) {
    const QList<MessageDto> three{sentText(QStringLiteral("Ghi nhớ một")),
                                  sentText(QStringLiteral("Ghi nhớ hai")),
                                  sentPicture(QStringLiteral("Ảnh cần lưu"))};
    select(three);
    // Clears the counts left from setting up, so that the 3 checked below are the save requests of
    // this selection alone.
    server->resetRequestCounts();
    pressPill(QStringLiteral("Lưu vào kho"));
    QObject* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = dialog()) != nullptr; }));
    EXPECT_EQ(question->property("message").toString(), QStringLiteral("Lưu vào kho cá nhân?"));
    EXPECT_EQ(question->property("confirmLabel").toString(), QStringLiteral("Lưu"));
    // Deleted after the question has opened and before it is confirmed, so the picture is still
    // part of the batch and its save fails at the server. It is the last of the three, which makes
    // the result 2/3.
    ASSERT_TRUE(await(hub().deleteMessage(three[2].id, conversationId)));
    pressDialogButton(QStringLiteral("Lưu"));
    const QString toast = toastStarting(QStringLiteral("Đã lưu "));
    EXPECT_TRUE(toast.startsWith(QStringLiteral("Đã lưu 2/3 tin nhắn - "))) << toast.toStdString();
    // The toast must go on after the dash with some explanation; its wording is not fixed here.
    EXPECT_GT(toast.size(), QStringLiteral("Đã lưu 2/3 tin nhắn - ").size());
    EXPECT_EQ(server->requestCount(QStringLiteral("POST api/storage/from-message")), 3);
    // Lets queued work run first, so a second question waiting to open would be seen by the next
    // check.
    drainQueuedCalls();
    EXPECT_EQ(dialog(), nullptr);  // asked once
    EXPECT_EQ(selection()->count(), 0);

    // One text alone: no question, the plain success toast.
    const MessageDto note = sentText(QStringLiteral("Ghi nhớ riêng"));
    // A single message saved from its menu goes straight through, unlike the selection above.
    choose(note, QStringLiteral("Lưu vào kho"));
    EXPECT_EQ(toastStarting(QStringLiteral("Đã lưu vào")),
              QStringLiteral("Đã lưu vào kho cá nhân"));
    EXPECT_EQ(dialog(), nullptr);
}

}  // namespace
