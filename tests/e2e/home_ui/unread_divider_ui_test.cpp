// Opening a conversation with unread messages starts at the "Tin nhắn chưa đọc" divider; the
// floating button goes down to the newest message and, pressed again, back to the divider.
#include "home_window_fixture.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/conversation_list_vm.h"

namespace {

struct Case {
    int sent;           // messages minh.le sends before the conversation is opened
    bool fitsOnScreen;  // the divider and everything after it fit: the view stays at the newest
    const char* screenshot;
};

class UnreadDividerUi : public HomeUi, public ::testing::WithParamInterface<Case> {
protected:
    QQuickItem* list() const { return find("chatMessages"); }
    QQuickItem* jump() const { return find("jumpToNewest"); }
    double distanceFromNewest() const {
        QVariant d;
        QMetaObject::invokeMethod(list(), "distanceFromNewest", Q_RETURN_ARG(QVariant, d));
        return d.toDouble();
    }
    // The divider on screen, and where its top lies in the list's viewport (0 top, 1 bottom).
    std::optional<double> dividerAt() const {
        for (QQuickItem* row : list()->property("contentItem").value<QQuickItem*>()->childItems()) {
            if (!row->property("unreadStart").toBool() || !row->isVisible()) continue;
            const double y = row->mapToItem(list(), QPointF(0, 0)).y();
            return y / list()->height();
        }
        return std::nullopt;
    }
    bool dividerInView() const {
        const auto at = dividerAt();
        return at && *at > -0.01 && *at < 0.9;
    }
};

TEST_P(UnreadDividerUi, OpensAtTheDividerAndTheJumpButtonGoesDownAndBack) {
    const Case c = GetParam();
    window->resize(1280, 800);
    QString minhId;
    for (const ConversationDto& conversation : serverDirect())
        if (conversation.name.contains(QStringLiteral("Minh"))) minhId = conversation.id;
    ASSERT_FALSE(minhId.isEmpty());
    ConversationListVM* conversations = client->context()->conversationList();
    const int seeded = conversations->find(minhId)->unreadCount;
    for (int i = 1; i <= c.sent; ++i) {
        ASSERT_TRUE(await(minh->hub().sendMessage(SendMessageRequest::text(
            minhId, QStringLiteral("Tin chưa đọc số %1").arg(i), std::nullopt, newClientId()))));
    }
    const int unread = seeded + c.sent;
    ASSERT_TRUE(waitUntil([&] { return conversations->find(minhId)->unreadCount == unread; }));

    // The oldest unread one: counting back over what others sent, as the server counts.
    QList<QString> fromOthers;
    for (const auto& m : server->state().store.messages(minhId))
        if (m.senderId != client->context()->session()->userId()) fromOthers << m.id;
    ASSERT_GE(fromOthers.size(), unread);
    const QString firstUnread = fromOthers.at(fromOthers.size() - unread);

    // Opened as a click on its row opens it.
    const int row = shownIds("directRows").indexOf(minhId);
    ASSERT_GE(row, 0);
    QQuickItem* rowItem = nullptr;
    QMetaObject::invokeMethod(view("directRows"), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, rowItem),
                              Q_ARG(int, row));
    ASSERT_TRUE(rowItem);
    click(rowItem);
    ChatVM* chat = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            chat = client->context()->viewModels()->find<ChatVM>(minhId);
            return chat && list() && chat->firstUnreadId() == firstUnread;
        },
        10000));
    ASSERT_TRUE(waitUntil([&] { return dividerInView(); }))
        << "divider at " << dividerAt().value_or(-1);

    if (c.fitsOnScreen) {
        EXPECT_TRUE(waitUntil([&] { return std::abs(distanceFromNewest()) < 2.0; }));
        drainQueuedCalls();
        EXPECT_FALSE(jump()->isVisible());
        shoot(c.screenshot);
        return;
    }
    // Started where the reader stopped: the divider near the top, not at the bottom.
    EXPECT_LT(*dividerAt(), 0.2);
    ASSERT_TRUE(
        waitUntil([&] { return jump()->isVisible() && jump()->property("below").toInt() > 0; }));
    EXPECT_LT(jump()->property("below").toInt(), unread);
    shoot(c.screenshot);

    // Down to the newest; the button stays, pointing back up.
    click(jump());
    ASSERT_TRUE(waitUntil([&] { return std::abs(distanceFromNewest()) < 2.0; }));
    ASSERT_TRUE(waitUntil([&] { return jump()->property("backToDivider").toBool(); }));
    EXPECT_TRUE(jump()->isVisible());
    EXPECT_FALSE(dividerInView());
    shoot("jump-button-back.png");

    // And back to the divider.
    click(jump());
    ASSERT_TRUE(waitUntil([&] { return dividerInView() && *dividerAt() < 0.2; }));
    EXPECT_TRUE(waitUntil([&] { return !jump()->property("backToDivider").toBool(); }));
}

INSTANTIATE_TEST_SUITE_P(
    UnreadCounts, UnreadDividerUi,
    ::testing::Values(Case{1, true, "unread-divider-few.png"},
                      Case{40, false, "unread-divider.png"},
                      // Further back than the first page: the chat pages back for it.
                      Case{70, false, "unread-divider-paged.png"}),
    [](const auto& info) { return "Sent" + std::to_string(info.param.sent); });

}  // namespace
