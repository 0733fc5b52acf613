// A message from someone else, arriving while the window is elsewhere, is announced through the
// desktop's notification service, or the tray where there is none; a click opens its
// conversation. Real window integration, two clients against the development server, and a
// notification service of the test's own on the private bus the test runs on.
#include <QApplication>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include "fake_notifications.h"
#include "platform/desktop_launch.h"
#include "platform/desktop_window.h"
#include "platform/notification_tray.h"
#include "two_clients_fixture.h"
#include "viewmodels/desktop_home_vm.h"
#include "viewmodels/quiet_hours_vm.h"
#include "viewmodels/selected_conversation_vm.h"

namespace {

using korvi::test::await;
using korvi::test::waitUntil;

class NotificationE2E : public TwoClients {
protected:
    void SetUp() override {
        TwoClients::SetUp();
        if (HasFatalFailure()) return;
        DesktopLaunch::resetForTests();
        ASSERT_TRUE(loadList(*a));
        // The window exists but is not in front, so messages deserve a notification.
        desktop = std::make_unique<DesktopWindow>(prefs);
        home = std::make_unique<DesktopHomeVM>(*a->core, *desktop);
        home->start();
        const auto group = await(
            b->core->hub().createGroup(QStringLiteral("Phòng Kế toán"), QStringList{a->userId()}));
        ASSERT_TRUE(group.has_value());
        groupId = group->id;
        ASSERT_TRUE(waitUntil([&] { return a->list().find(groupId).has_value(); }));
    }
    void TearDown() override {
        home.reset();
        desktop.reset();
        TwoClients::TearDown();
    }
    void sendFromB(const QString& conversationId, const QString& text) {
        ASSERT_TRUE(await(b->core->hub().sendMessage(
            SendMessageRequest::text(conversationId, text, std::nullopt, newClientId()))));
    }
    QString selected() {
        return a->core->viewModels().find<SelectedConversationVM>()->conversationId().value_or(
            QString());
    }

    MemoryPreferences prefs;
    std::unique_ptr<DesktopWindow> desktop;
    std::unique_ptr<DesktopHomeVM> home;
    QString groupId;
};

TEST_F(NotificationE2E, TheServiceShowsTheMessageAndItsClickOpensTheConversation) {
    FakeNotifications service;
    ASSERT_TRUE(service.registerOnBus());
    QSignalSpy onTray(&desktop->tray(), &NotificationTray::messageShown);
    QSignalSpy shown(&desktop->notifier(), &DesktopNotifier::shown);

    sendFromB(groupId, QStringLiteral("Mai họp lúc 9 giờ"));
    // Clicked once the service has answered, as a user sees it only then.
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));
    ASSERT_EQ(service.shown.size(), 1);
    EXPECT_EQ(service.shown[0].title, QStringLiteral("Phòng Kế toán: Lê Văn Minh"));
    EXPECT_EQ(service.shown[0].body, QStringLiteral("Mai họp lúc 9 giờ"));
    EXPECT_NE(selected(), groupId);

    FakeNotifications::click(service.nextId);
    ASSERT_TRUE(waitUntil([&] { return selected() == groupId; }));
    EXPECT_EQ(home->lastOpenedId(), groupId);
    EXPECT_EQ(a->list().find(groupId)->unreadCount, 0);
    EXPECT_EQ(onTray.count(), 0);
}

TEST_F(NotificationE2E, WithoutTheServiceTheTrayShowsTheMessageAndItsClickOpensTheConversation) {
    QSignalSpy onTray(&desktop->tray(), &NotificationTray::messageShown);
    sendFromB(directId, QStringLiteral("Anh gửi báo cáo nhé"));
    ASSERT_TRUE(waitUntil([&] { return onTray.count() == 1; }));
    EXPECT_EQ(onTray.first(),
              QVariantList({QStringLiteral("Lê Văn Minh"), QStringLiteral("Anh gửi báo cáo nhé")}));
    EXPECT_NE(selected(), directId);

    Q_EMIT desktop->tray().icon()->messageClicked();
    ASSERT_TRUE(waitUntil([&] { return selected() == directId; }));
    EXPECT_EQ(a->list().find(directId)->unreadCount, 0);
}

TEST_F(NotificationE2E, QuietHoursHoldBackTheNotificationButTheCountStillCounts) {
    FakeNotifications service;
    ASSERT_TRUE(service.registerOnBus());
    QSignalSpy shown(&desktop->notifier(), &DesktopNotifier::shown);
    QuietHoursVM* quiet = a->core->quietHours();
    ASSERT_TRUE(quiet);
    quiet->pauseForOneHour();
    ASSERT_TRUE(quiet->quiet());
    const int before = home->unreadTotal();

    sendFromB(groupId, QStringLiteral("Tin trong giờ yên lặng"));
    ASSERT_TRUE(waitUntil([&] { return home->unreadTotal() == before + 1; }));
    EXPECT_EQ(a->list().find(groupId)->unreadCount, 1);

    // Back on: the next message is announced, and it is the only one that was.
    quiet->resume();
    sendFromB(groupId, QStringLiteral("Tin sau khi bật lại"));
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));
    ASSERT_EQ(service.shown.size(), 1);
    EXPECT_EQ(service.shown[0].body, QStringLiteral("Tin sau khi bật lại"));
    EXPECT_EQ(home->unreadTotal(), before + 2);

    // A daily period that holds the present moment is as quiet as a pause.
    const QTime now = QTime::currentTime();
    const int minute = now.hour() * 60 + now.minute();
    ASSERT_TRUE(
        quiet->setDailyPeriod((minute + 24 * 60 - 30) % (24 * 60), (minute + 30) % (24 * 60)));
    quiet->setDailyEnabled(true);
    ASSERT_TRUE(quiet->quiet());
    sendFromB(groupId, QStringLiteral("Tin trong khung giờ"));
    ASSERT_TRUE(waitUntil([&] { return home->unreadTotal() == before + 3; }));
    quiet->setDailyEnabled(false);
    sendFromB(groupId, QStringLiteral("Tin cuối"));
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 2; }));
    ASSERT_EQ(service.shown.size(), 2);
    EXPECT_EQ(service.shown[1].body, QStringLiteral("Tin cuối"));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
