// The client used with the keyboard alone: no pointer event reaches the window.
#include "home_window_fixture.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/conversation_list_vm.h"

namespace {

// Counts pointer events that reach the window, so a test can prove it used none.
class PointerCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::TouchBegin:
            case QEvent::Wheel:
                ++count;
                break;
            default:
                break;
        }
        return false;
    }
};

class KeyboardUi : public HomeUi {
protected:
    void SetUp() override {
        HomeUi::SetUp();
        if (HasFatalFailure()) return;
        window->resize(1280, 800);
        window->installEventFilter(&pointer);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window, key, modifiers);
    }
    // The pane shows `id` and its composer holds the keys.
    bool openOn(const QString& id) {
        return waitUntil([&] {
            QQuickItem* pane = find("chatPane");
            QQuickItem* input = find("composerInput");
            return selectedId() == id && pane &&
                   pane->property("conversationId").toString() == id && input &&
                   input->hasActiveFocus();
        });
    }
    ChatVM* chat(const QString& id) const {
        return client->context()->viewModels()->find<ChatVM>(id);
    }
    int serverCount(const QString& id, const QString& content) const {
        int n = 0;
        for (const auto& m : server->state().store.messages(id)) n += m.content == content;
        return n;
    }

    // The message row holding the keys: its message id, or empty.
    QString focusedMessageId() const {
        QQuickItem* item = window->activeFocusItem();
        return item ? item->property("id_").toString() : QString();
    }
    // Whether the focused row shows its focus ring and lies within the message list's viewport.
    bool focusedRowShown() const {
        QQuickItem* row = window->activeFocusItem();
        QQuickItem* list = find("chatMessages");
        if (!row || !list) return false;
        QQuickItem* ring = nullptr;
        for (QQuickItem* child : row->childItems())
            if (child->objectName() == QLatin1String("rowFocusRing")) ring = child;
        const QRectF shown = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        return ring && ring->isVisible() && shown.bottom() > 0 && shown.top() < list->height();
    }
    bool highlighted(const QString& entry) const {
        QQuickItem* item = named(entry);
        return item && item->property("highlighted").toBool();
    }

    PointerCounter pointer;
};

TEST_F(KeyboardUi, SwitchesFindsWithoutAccentsSendsAndEditsWithKeysAlone) {
    const QStringList direct = shownIds("directRows");
    ASSERT_GE(direct.size(), 3);

    // Alt+Down from nothing open takes the first row, then the next; Alt+Up goes back.
    press(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(openOn(direct[0]));
    press(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(openOn(direct[1]));
    press(Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(openOn(direct[0]));

    // Ctrl+K, "huong" typed without accents, Enter: Vũ Thị Hương's conversation.
    QString huong;
    for (const ConversationDto& c : serverDirect())
        if (c.name == QStringLiteral("Vũ Thị Hương")) huong = c.id;
    ASSERT_FALSE(huong.isEmpty());
    press(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* field = find("quickSwitcherField");
        return field && field->hasActiveFocus();
    }));
    typeText(QStringLiteral("huong"));
    press(Qt::Key_Return);
    ASSERT_TRUE(openOn(huong));

    // Enter sends; Ctrl+Up in the empty composer edits that message; Enter saves.
    typeText(QStringLiteral("Chao chi"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return serverCount(huong, QStringLiteral("Chao chi")) == 1; }));
    ASSERT_TRUE(waitUntil([&] {
        const auto& messages = chat(huong)->state().messages;
        return !messages.isEmpty() && messages.last().content == QStringLiteral("Chao chi") &&
               !messages.last().sendStatus;
    }));
    press(Qt::Key_Up, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return chat(huong)->state().editing.has_value(); }));
    EXPECT_EQ(find("composerInput")->property("text").toString(), QStringLiteral("Chao chi"));
    typeText(QStringLiteral(" Huong"));
    press(Qt::Key_Return);
    ASSERT_TRUE(
        waitUntil([&] { return serverCount(huong, QStringLiteral("Chao chi Huong")) == 1; }));
    EXPECT_EQ(serverCount(huong, QStringLiteral("Chao chi")), 0);
    EXPECT_TRUE(waitUntil([&] { return !chat(huong)->state().editing.has_value(); }));

    EXPECT_EQ(pointer.count, 0);
}

TEST_F(KeyboardUi, UnreadKeysSkipReadConversationsAndTabKeysFollowTheList) {
    const QStringList direct = shownIds("directRows");
    ASSERT_GE(direct.size(), 3);
    // The demo leaves only the conversation with minh.le unread among the direct ones.
    ConversationListVM* list = client->context()->conversationList();
    QString unread;
    for (const QString& id : direct)
        if (list->find(id)->unreadCount > 0) unread = id;
    ASSERT_FALSE(unread.isEmpty());
    const QString start = direct.first() == unread ? direct.last() : direct.first();
    client->context()->viewModels()->find<SelectedConversationVM>()->set(start);
    ASSERT_TRUE(openOn(start));

    press(Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_TRUE(openOn(unread));
    ASSERT_TRUE(waitUntil([&] { return list->find(unread)->unreadCount == 0; }));
    // Nothing else is unread: the keys stay.
    press(Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier);
    drainQueuedCalls();
    EXPECT_EQ(selectedId(), unread);

    // Ctrl+Tab wraps from the last row to the first; Ctrl+Shift+Tab back to the last.
    client->context()->viewModels()->find<SelectedConversationVM>()->set(direct.last());
    ASSERT_TRUE(openOn(direct.last()));
    press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_TRUE(openOn(direct.first()));
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(openOn(direct.last()));
    EXPECT_EQ(pointer.count, 0);
}

TEST_F(KeyboardUi, TheShortcutsDialogAndTheEmojiPickerCloseWithEscape) {
    press(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(openOn(shownIds("directRows")[0]));
    // "?" in the composer is text, not the dialog.
    typeText(QStringLiteral("?"));
    EXPECT_EQ(find("composerInput")->property("text").toString(), QStringLiteral("?"));
    EXPECT_FALSE(find("shortcutsDialog") && find("shortcutsDialog")->isVisible());
    press(Qt::Key_Slash, Qt::ControlModifier);
    QPointer<QQuickItem> dialog;
    ASSERT_TRUE(waitUntil([&] {
        dialog = find("shortcutsDialog");
        return dialog && dialog->isVisible();
    }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return dialog && !dialog->isVisible(); }));

    // The emoji pop-over, opened from its button, closes with Escape and gives the field the keys.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return find("emojiButton")->hasActiveFocus(); }));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return find("emojiPicker") && find("emojiPicker")->isVisible(); }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] {
        return !(find("emojiPicker") && find("emojiPicker")->isVisible()) &&
               find("composerInput")->hasActiveFocus();
    }));
    EXPECT_EQ(pointer.count, 0);
}

TEST_F(KeyboardUi, MessageRowsAreReachedMovedAndActedOnWithKeys) {
    const QString id = shownIds("directRows")[0];
    press(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(openOn(id));
    ASSERT_TRUE(waitUntil(
        [&] { return !chat(id)->state().isLoading && chat(id)->state().messages.size() >= 3; }));
    const auto messages = chat(id)->state().messages;
    const int n = messages.size();
    ASSERT_TRUE(waitUntil([&] { return find("chatMessages")->property("count").toInt() == n; }));
    ASSERT_EQ(find("composerInput")->property("text").toString(), QString());

    // Up in the empty composer lands on the newest message, read out by its spoken text.
    press(Qt::Key_Up);
    ASSERT_TRUE(waitUntil([&] { return focusedMessageId() == messages[n - 1].id; }));
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(window->activeFocusItem());
    ASSERT_TRUE(spoken);
    EXPECT_TRUE(spoken->state().focused);
    EXPECT_TRUE(spoken->text(QAccessible::Name).contains(messages[n - 1].content));
    EXPECT_TRUE(focusedRowShown());

    // Up goes to older messages, Down to newer ones; the view follows.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    ASSERT_TRUE(waitUntil([&] { return focusedMessageId() == messages[n - 3].id; }));
    EXPECT_TRUE(focusedRowShown());
    press(Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return focusedMessageId() == messages[n - 2].id; }));
    EXPECT_TRUE(focusedRowShown());

    // Shift+F10 opens the row's menu; Escape closes it and leaves the keys on the row; Escape
    // again goes back to the composer.
    const QString reply = QStringLiteral("Trả lời");
    press(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return named(reply) != nullptr; }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return named(reply) == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return focusedMessageId() == messages[n - 2].id; }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return find("composerInput")->hasActiveFocus(); }));

    // The Menu key opens it too; the arrows move through its entries and Enter replies.
    press(Qt::Key_Up);
    ASSERT_TRUE(waitUntil([&] { return focusedMessageId() == messages[n - 1].id; }));
    press(Qt::Key_Up);
    ASSERT_TRUE(waitUntil([&] { return focusedMessageId() == messages[n - 2].id; }));
    press(Qt::Key_Menu);
    ASSERT_TRUE(waitUntil([&] { return named(reply) != nullptr; }));
    for (int i = 0; i < 8 && !highlighted(reply); ++i) {
        press(Qt::Key_Down);
        drainQueuedCalls();
    }
    ASSERT_TRUE(highlighted(reply));
    press(Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return !highlighted(reply); }));
    press(Qt::Key_Up);
    ASSERT_TRUE(waitUntil([&] { return highlighted(reply); }));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        const auto& replying = chat(id)->state().replyingTo;
        return replying && replying->id == messages[n - 2].id;
    }));
    EXPECT_TRUE(waitUntil([&] { return find("composerInput")->hasActiveFocus(); }));
    EXPECT_EQ(named(reply), nullptr);
    EXPECT_EQ(pointer.count, 0);
}

TEST_F(KeyboardUi, ReactionsAndConversationMenusOpenFromKeys) {
    const QString id = shownIds("directRows")[0];
    press(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(openOn(id));
    ASSERT_TRUE(waitUntil(
        [&] { return !chat(id)->state().isLoading && !chat(id)->state().messages.isEmpty(); }));
    const MessageDto newest = chat(id)->state().messages.last();
    ASSERT_FALSE(newest.myReaction().has_value());

    // "+" on a focused row opens its reactions on the first one; Right and Enter choose the
    // second; the keys come back to the row.
    press(Qt::Key_Up);
    ASSERT_TRUE(waitUntil([&] { return focusedMessageId() == newest.id; }));
    typeText(QStringLiteral("+"));
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* picker = find("reactionSlots");
        return picker && picker->isVisible() && window->activeFocusItem() &&
               picker->isAncestorOf(window->activeFocusItem());
    }));
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        for (const MessageDto& m : chat(id)->state().messages)
            if (m.id == newest.id) return m.myReaction() == QStringLiteral("\U0001F602");
        return false;
    }));
    EXPECT_TRUE(waitUntil([&] { return focusedMessageId() == newest.id; }));

    // The Menu key on the conversation list opens the current row's menu; Escape gives the keys
    // back to the list.
    QQuickItem* list = nullptr;
    for (QQuickItem* item : find("directRows")->findChildren<QQuickItem*>())
        if (item->inherits("QQuickListView")) list = item;
    ASSERT_TRUE(list);
    list->forceActiveFocus(Qt::TabFocusReason);
    const QString remove = QStringLiteral("Xoá hội thoại");
    press(Qt::Key_Menu);
    ASSERT_TRUE(waitUntil([&] { return named(remove) != nullptr; }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return named(remove) == nullptr && list->hasActiveFocus(); }));
    EXPECT_EQ(pointer.count, 0);
}

}  // namespace
