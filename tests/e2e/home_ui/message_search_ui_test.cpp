#include "home_window_fixture.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/message_search_model.h"
#include "viewmodels/message_search_vm.h"

namespace {
// The search over every message above the conversation list, in the real window.
class MessageSearchUi : public HomeUi {
protected:
    void SetUp() override {
        HomeUi::SetUp();
        if (HasFatalFailure()) return;
        window->resize(1280, 800);
    }
    MessageSearchVM* search() const {
        return client->context()->viewModels()->find<MessageSearchVM>();
    }
    // Opens a chat as a click on its row does, so that its history is cached.
    void openChat(const QString& id) {
        client->context()->viewModels()->find<SelectedConversationVM>()->set(id);
        ASSERT_TRUE(waitUntil([&] {
            auto* chat = client->context()->viewModels()->find<ChatVM>(id);
            return chat && !chat->isLoading() && !chat->isFetchingLatest() &&
                   !chat->state().messages.isEmpty();
        }));
    }
    void typeQuery(const QString& text) {
        QQuickItem* field = named(QStringLiteral("Tìm tin nhắn"));
        ASSERT_TRUE(field);
        click(field);
        ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
        typeText(text);
    }
    // The row of the results that shows a message, and its item once laid out.
    int rowOf(const QString& messageId) const {
        auto* model = search() ? search()->results() : nullptr;
        if (!model) return -1;
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->data(model->index(i, 0), MessageSearchModel::MessageIdRole).toString() ==
                messageId)
                return i;
        return -1;
    }
    QQuickItem* itemAt(int row) const {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(find("messageSearchRows"), "itemAtIndex",
                                  Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
        return item;
    }
    static QQuickItem* childNamed(QQuickItem* under, const char* name) {
        QList<QQuickItem*> stack{under};
        while (!stack.isEmpty()) {
            QQuickItem* item = stack.takeLast();
            if (item->objectName() == QLatin1String(name)) return item;
            stack.append(item->childItems());
        }
        return nullptr;
    }
};

TEST_F(MessageSearchUi, AMessageFromAnotherClientIsFoundWithoutAccentsAndShownInItsChat) {
    const QString direct = minhDirectId();
    ASSERT_FALSE(direct.isEmpty());
    const QString text = QStringLiteral("Gửi em bản hợp đồng Đà Nẵng đã ký nhé");
    ASSERT_TRUE(await(minh->hub().sendMessage(
        SendMessageRequest::text(direct, text, std::nullopt, newClientId()))));
    QString messageId;
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& m : server->state().store.messages(direct))
            if (m.content == text) messageId = m.id;
        return !messageId.isEmpty();
    }));
    // The list shows it: the hub event reached this client.
    ASSERT_TRUE(waitUntil([&] {
        const auto c = client->context()->conversationList()->find(direct);
        return c && c->lastMessage && c->lastMessage->id == messageId;
    }));

    typeQuery(QStringLiteral("hop dong da nang"));
    ASSERT_TRUE(search());
    ASSERT_TRUE(waitUntil([&] { return rowOf(messageId) > 0; }));
    EXPECT_TRUE(find("messageSearchRows")->isVisible());
    EXPECT_FALSE(find("directRows")->isVisible());
    // Its conversation heads the results, and the words typed are marked in the text shown.
    const int row = rowOf(messageId);
    auto* model = search()->results();
    EXPECT_TRUE(model->data(model->index(0, 0), MessageSearchModel::IsHeadingRole).toBool());
    EXPECT_EQ(model->data(model->index(0, 0), MessageSearchModel::ConversationIdRole).toString(),
              direct);
    QQuickItem* hit = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (hit = itemAt(row)) && hit->height() > 0; }));
    QQuickItem* shownText = childNamed(hit, "hitText");
    ASSERT_TRUE(shownText);
    const QString html = shownText->property("text").toString();
    EXPECT_TRUE(html.contains(QStringLiteral(">hợp</span>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral(">Nẵng</span>"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral(">ký</span>")));
    shoot("message-search-results.png");

    // A click opens the conversation at that message, flashed (seen at any moment: on a loaded
    // machine the flash may be over before the list has settled).
    click(hit);
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* pane = find("chatPane");
        return pane && pane->property("conversationId").toString() == direct;
    }));
    QSet<QString> flashed;
    ASSERT_TRUE(waitUntil([&] {
        flashed.insert(find("chatPane")->property("flashedId").toString());
        return flashed.contains(messageId);
    }));
    EXPECT_EQ(selectedId(), direct);
    shoot("message-search-opened.png");
}

TEST_F(MessageSearchUi, TheFilesFilterLeavesOnlyMessagesWithFiles) {
    // The demo's test plan is a file; other messages speak of plans too.
    const QString direct = minhDirectId();
    ASSERT_TRUE(await(minh->hub().sendMessage(SendMessageRequest::text(
        direct, QStringLiteral("Kế hoạch kiểm thử em gửi rồi"), std::nullopt, newClientId()))));
    // The chat with the file is opened once, so that its history is cached.
    openChat(direct);
    if (HasFatalFailure()) return;
    typeQuery(QStringLiteral("ke hoach"));
    ASSERT_TRUE(waitUntil([&] { return search() && search()->resultCount() > 0; }));
    const int before = search()->resultCount();

    QQuickItem* files = named(QStringLiteral("Chỉ tin nhắn có tệp"));
    ASSERT_TRUE(files);
    click(files);
    ASSERT_TRUE(waitUntil([&] { return search()->filesOnly() && !search()->isSearching(); }));
    for (const MessageDto& m : search()->found())
        EXPECT_FALSE(m.attachments.isEmpty()) << m.id.toStdString();
    EXPECT_LT(search()->resultCount(), before);
    shoot("message-search-files-filter.png");

    // Opening the file's message scrolls the open chat to it, away from its unread divider, and
    // it stays in view once the flash is over.
    QString pdf;
    for (const MessageDto& m : search()->found()) pdf = m.id;
    ASSERT_FALSE(pdf.isEmpty());
    QQuickItem* hit = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (hit = itemAt(rowOf(pdf))) && hit->height() > 0; }));
    click(hit);
    QQuickItem* pane = find("chatPane");
    QSet<QString> flashed;
    ASSERT_TRUE(waitUntil([&] {
        flashed.insert(pane->property("flashedId").toString());
        return flashed.contains(pdf) && pane->property("flashedId").toString().isEmpty();
    }));
    drainQueuedCalls();
    QQuickItem* chatList = find("chatMessages");
    bool inView = false;
    for (int row = 0; row < chatList->property("count").toInt() && !inView; ++row) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(chatList, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                  Q_ARG(int, row));
        if (!item || item->property("message").value<MessageDto>().id != pdf) continue;
        const QRectF box =
            item->mapRectToItem(chatList, QRectF(0, 0, item->width(), item->height()));
        inView = box.bottom() > 0 && box.top() < chatList->height();
    }
    EXPECT_TRUE(inView);

    // Escape in the field closes the search and brings the tabs back.
    named(QStringLiteral("Tìm tin nhắn"))->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return find("directRows")->isVisible(); }));
    EXPECT_FALSE(search()->active());
}
}  // namespace
