/*
 * Runs the desktop home view model against a recording window, with the second client sending real
 * messages through the server. Incoming messages reach the home through the list of client `a`,
 * and the home answers by calling the shell: unread counts, notifications, taskbar flashes and
 * coming to the front. Requests to open a conversation take another path, through the process-wide
 * DesktopLaunch, and end in the selected conversation. The launch state must be reset and the list
 * loaded before the home starts.
 */
#include <QSignalSpy>

#include "platform/desktop_launch.h"
#include "platform/desktop_shell.h"
#include "two_clients_fixture.h"
#include "viewmodels/desktop_home_vm.h"
#include "viewmodels/notification_settings_vm.h"
#include "viewmodels/selected_conversation_vm.h"

namespace {

using korvi::test::await;
using korvi::test::waitUntil;

// The window as the home layout sees it, recording what it was asked to do.
struct RecordingShell : DesktopShell {
    // Every reported count is kept in order, so last() is what the caption shows now and the size
    // tells how often it was set.
    QList<int> counts;
    QStringList notifications;  // "title|body|conversation"
    int flashes = 0;
    int fronts = 0;
    // Set by the tests to play a user who is looking at the window or is away from it.
    bool focused = false;

    void showUnreadCount(int count) override { counts.append(count); }
    void showNotification(const QString& title, const QString& body,
                          const QString& conversationId) override {
        notifications << title + u'|' + body + u'|' + conversationId;
    }
    void flashTaskbar() override { ++flashes; }
    void bringToFront() override { ++fronts; }
    bool isFocused() const override { return focused; }
};

class DesktopHomeE2E : public TwoClients {
protected:
    void SetUp() override {
        TwoClients::SetUp();
        // The launch state outlives a single test, so a request left by an earlier one is removed
        // before the home can pick it up.
        DesktopLaunch::resetForTests();
        ASSERT_TRUE(loadList(*a));
        home = std::make_unique<DesktopHomeVM>(*a->core, shell);
        home->start();
    }
    // The home goes first, since it refers to the core of `a`, which belongs to the base fixture.
    void TearDown() override {
        home.reset();
        TwoClients::TearDown();
    }
    void sendFromB(const QString& text) {
        ASSERT_TRUE(await(b->core->hub().sendMessage(
            SendMessageRequest::text(directId, text, std::nullopt, newClientId()))));
    }
    QString selected() {
        return a->core->viewModels().find<SelectedConversationVM>()->conversationId().value_or(
            QString());
    }

    RecordingShell shell;
    std::unique_ptr<DesktopHomeVM> home;
};

TEST_F(DesktopHomeE2E, NewMessagesCountInTheCaptionAndNotifyOnlyWhenAway) {
    const int before = a->list().unreadTotal();
    // Starting reports the current total exactly once.
    ASSERT_EQ(shell.counts, QList<int>{before});

    sendFromB(QStringLiteral("Anh gửi báo cáo nhé"));
    ASSERT_TRUE(waitUntil([&] { return shell.notifications.size() == 1; }));
    EXPECT_EQ(shell.notifications[0],
              QStringLiteral("Lê Văn Minh|Anh gửi báo cáo nhé|") + directId);
    EXPECT_EQ(shell.flashes, 1);
    ASSERT_TRUE(waitUntil([&] { return shell.counts.last() == before + 1; }));
    EXPECT_EQ(home->unreadTotal(), before + 1);

    shell.focused = true;
    sendFromB(QStringLiteral("Đã nhận chưa?"));
    // The count shows that the message has been handled; only then does an unchanged number of
    // notifications mean that none was raised.
    ASSERT_TRUE(waitUntil([&] { return shell.counts.last() == before + 2; }));
    EXPECT_EQ(shell.notifications.size(), 1);

    // Away again, but with notifications switched off: the count still rises and the notification
    // stays away.
    shell.focused = false;
    a->core->notificationSettings()->setEnabled(false);
    sendFromB(QStringLiteral("Alo"));
    ASSERT_TRUE(waitUntil([&] { return shell.counts.last() == before + 3; }));
    EXPECT_EQ(shell.notifications.size(), 1);

    // Destroying the home sets the count back to zero, so the caption does not keep an old number.
    home.reset();
    EXPECT_EQ(shell.counts.last(), 0);
}

TEST_F(DesktopHomeE2E, RequestedConversationComesForwardOpenedAndRead) {
    sendFromB(QStringLiteral("Chào em"));
    // The message must be counted as unread first, or the zero at the end would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return a->list().find(directId)->unreadCount > 0; }));
    // Leaves the messages tab, so that the request has to bring it back.
    home->setTab(DesktopHomeVM::Contacts);

    DesktopLaunch::requestOpenConversation(directId);
    ASSERT_TRUE(waitUntil([&] { return selected() == directId; }));
    EXPECT_EQ(shell.fronts, 1);
    EXPECT_EQ(home->tab(), int(DesktopHomeVM::Messages));
    EXPECT_EQ(home->lastOpenedId(), directId);
    EXPECT_EQ(a->list().find(directId)->unreadCount, 0);
}

TEST_F(DesktopHomeE2E, RequestedConversationMissingFromTheListIsLookedForOnTheServer) {
    await(a->core->hub().disconnectHub());
    const auto group =
        await(b->core->hub().createGroup(QStringLiteral("Nhóm mới"), QStringList{a->userId()}));
    ASSERT_TRUE(group.has_value());
    await(a->core->hub().connectHub());
    // Confirms that the local list cannot answer the request, which leaves the server as the place
    // to find the group.
    ASSERT_FALSE(a->list().find(group->id).has_value());
    QSignalSpy toasts(home.get(), &DesktopHomeVM::errorToast);

    DesktopLaunch::requestOpenConversation(group->id);
    ASSERT_TRUE(waitUntil([&] { return selected() == group->id; }));

    DesktopLaunch::requestOpenConversation(QStringLiteral("c-khong-co"));
    // One toast in total also shows that the first request, for the group, raised none; the failed
    // one leaves the group selected.
    ASSERT_TRUE(waitUntil([&] { return toasts.count() == 1; }));
    EXPECT_EQ(toasts.first().first().toString(), QStringLiteral("Không tìm thấy hội thoại"));
    EXPECT_EQ(selected(), group->id);
}

}  // namespace
