#include "platform/desktop_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMenu>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include "fake_notifications.h"
#include "platform/desktop_launch.h"
#include "platform/desktop_notifier.h"
#include "platform/notification_tray.h"
#include "platform/preferences.h"
#include "platform/startup_settings.h"
#include "platform/taskbar_badge.h"
#include "test_support.h"

namespace {

using korvi::test::waitUntil;

TEST(DesktopWindowBounds, OnlyFourNumbersOverlappingADisplayAreKept) {
    const QList<QRect> display{QRect(0, 0, 1920, 1040)};
    struct Case {
        const char* name;
        std::optional<QString> text;
        std::optional<QRect> bounds;
    };
    const Case cases[] = {
        {"saved", QStringLiteral("100.0,50.0,1280.0,800.0"), QRect(100, 50, 1280, 800)},
        {"partly off screen", QStringLiteral("-600,900,1280,800"), QRect(-600, 900, 1280, 800)},
        {"second monitor gone", QStringLiteral("2100.0,100.0,1280.0,800.0"), std::nullopt},
        {"touching the edge only", QStringLiteral("1920,0,800,600"), std::nullopt},
        {"three numbers", QStringLiteral("100,50,1280"), std::nullopt},
        {"not numbers", QStringLiteral("a,b,c,d"), std::nullopt},
        {"absent", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopWindow::_readBounds(c.text, display), c.bounds) << c.name;
    EXPECT_EQ(DesktopWindow::boundsText(QRect(100, 50, 1280, 800)),
              QStringLiteral("100.0,50.0,1280.0,800.0"));
}

TEST(DesktopWindowTitle, CountShowsInTitleAndBadgeText) {
    EXPECT_EQ(DesktopWindow::titleFor(0), QStringLiteral("Korvi Chat"));
    EXPECT_EQ(DesktopWindow::titleFor(7), QStringLiteral("(7) Korvi Chat"));
    EXPECT_EQ(DesktopWindow::badgeDescription(7), QStringLiteral("7 tin nhắn chưa đọc"));
}

class DesktopWindowTest : public ::testing::Test {
protected:
    MemoryPreferences prefs;
    QQuickWindow window;
};

TEST_F(DesktopWindowTest, ReopensWhereLeftAndRemembersEveryChange) {
    prefs.setValue(DesktopWindow::kBoundsKey, QStringLiteral("100.0,50.0,1000.0,700.0"));
    DesktopWindow desktop(prefs);
    desktop.init(&window);
    EXPECT_EQ(window.geometry(), QRect(100, 50, 1000, 700));
    EXPECT_TRUE(window.flags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.minimumSize(), QSize(960, 600));

    window.setGeometry(120, 60, 1100, 720);
    ASSERT_TRUE(waitUntil([&] {
        return prefs.value(DesktopWindow::kBoundsKey) == QStringLiteral("120.0,60.0,1100.0,720.0");
    }));

    desktop.toggleMaximized();
    ASSERT_TRUE(waitUntil(
        [&] { return prefs.value(DesktopWindow::kMaximizedKey) == QStringLiteral("true"); }));
    QTest::qWait(DesktopWindow::kSaveDelayMs * 2);
    EXPECT_EQ(prefs.value(DesktopWindow::kBoundsKey), QStringLiteral("120.0,60.0,1100.0,720.0"));

    desktop.showUnreadCount(7);
    EXPECT_EQ(window.title(), QStringLiteral("(7) Korvi Chat"));
    desktop.showUnreadCount(0);
    EXPECT_EQ(window.title(), QStringLiteral("Korvi Chat"));
}

TEST_F(DesktopWindowTest, ReopensMaximisedAndRestoresTheNormalBounds) {
    prefs.setValue(DesktopWindow::kBoundsKey, QStringLiteral("100.0,50.0,1000.0,700.0"));
    prefs.setValue(DesktopWindow::kMaximizedKey, QStringLiteral("true"));
    DesktopWindow desktop(prefs);
    desktop.init(&window);
    EXPECT_TRUE(desktop.isMaximized());
    desktop.toggleMaximized();
    ASSERT_TRUE(waitUntil(
        [&] { return prefs.value(DesktopWindow::kMaximizedKey) == QStringLiteral("false"); }));
    EXPECT_EQ(window.geometry(), QRect(100, 50, 1000, 700));
}

TEST_F(DesktopWindowTest, UnusableBoundsOpenCentredAtTheDefaultSize) {
    prefs.setValue(DesktopWindow::kBoundsKey, QStringLiteral("9000,9000,1280,800"));
    DesktopWindow desktop(prefs);
    desktop.init(&window);
    EXPECT_EQ(window.size(), QSize(1280, 800));
    const QRect area = window.screen()->availableGeometry();
    EXPECT_LE((window.geometry().center() - area.center()).manhattanLength(), 2);
}

class LauncherSpy : public QObject {
    Q_OBJECT

public:
    QList<QVariantMap> updates;

public Q_SLOTS:
    void Update(const QString& uri, const QVariantMap& properties) {
        if (uri == QLatin1String(taskbar_badge::kAppUri)) updates.append(properties);
    }
};

TEST(DesktopNotifications, ShownThroughTheServiceAndAClickOpensTheConversation) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    FakeNotifications service;
    ASSERT_TRUE(service.registerOnBus());
    DesktopLaunch::resetForTests();
    QSignalSpy opened(DesktopLaunch::instance(), &DesktopLaunch::openConversationRequested);

    MemoryPreferences prefs;
    DesktopWindow desktop(prefs);
    QSignalSpy shown(&desktop.notifier(), &DesktopNotifier::shown);
    QSignalSpy onTray(&desktop.tray(), &NotificationTray::messageShown);
    desktop.showNotification(QStringLiteral("Phòng Kế toán: Minh Lê"),
                             QStringLiteral("Đã gửi một ảnh"), QStringLiteral("c-42"));
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));
    EXPECT_TRUE(shown.first().first().toBool());
    EXPECT_EQ(onTray.count(), 0) << "the service took it";
    ASSERT_EQ(service.shown.size(), 1);
    EXPECT_EQ(service.shown[0].app, QStringLiteral("Korvi Chat"));
    EXPECT_EQ(service.shown[0].title, QStringLiteral("Phòng Kế toán: Minh Lê"));
    EXPECT_EQ(service.shown[0].body, QStringLiteral("Đã gửi một ảnh"));
    EXPECT_TRUE(service.shown[0].actions.contains(QStringLiteral("default")));

    FakeNotifications::click(service.nextId + 100);  // someone else's notification
    FakeNotifications::click(service.nextId);
    ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
    EXPECT_EQ(DesktopLaunch::takePendingConversationId(), QStringLiteral("c-42"));
}

// Where the session has no notification service (and on Windows), the tray icon carries it.
TEST(DesktopNotifications, WithoutTheServiceTheTrayShowsItAndItsClickOpensTheConversation) {
    DesktopLaunch::resetForTests();
    QSignalSpy opened(DesktopLaunch::instance(), &DesktopLaunch::openConversationRequested);
    MemoryPreferences prefs;
    DesktopWindow desktop(prefs);
    ASSERT_TRUE(desktop.tray().icon());
    QSignalSpy shown(&desktop.notifier(), &DesktopNotifier::shown);
    QSignalSpy onTray(&desktop.tray(), &NotificationTray::messageShown);
    desktop.showNotification(QStringLiteral("Minh Lê"), QStringLiteral("Chào"),
                             QStringLiteral("c-7"));
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));
    EXPECT_TRUE(shown.first().first().toBool());
    ASSERT_EQ(onTray.count(), 1);
    EXPECT_EQ(onTray.first(), QVariantList({QStringLiteral("Minh Lê"), QStringLiteral("Chào")}));

    Q_EMIT desktop.tray().icon()->messageClicked();
    ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
    EXPECT_EQ(DesktopLaunch::takePendingConversationId(), QStringLiteral("c-7"));
    Q_EMIT desktop.tray().icon()->messageClicked();  // the same balloon again opens nothing
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(DesktopWindowTest, TrayIconShowsTheCountAndBringsTheWindowBack) {
    DesktopWindow desktop(prefs);
    desktop.init(&window);
    QSystemTrayIcon* icon = desktop.tray().icon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Korvi Chat"));
    desktop.showUnreadCount(12);
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Korvi Chat – 12 tin nhắn chưa đọc"));
    desktop.showUnreadCount(0);
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Korvi Chat"));

    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        bool restores;
    };
    for (const Case c :
         {Case{QSystemTrayIcon::Context, false}, Case{QSystemTrayIcon::Trigger, true},
          Case{QSystemTrayIcon::DoubleClick, true}}) {
        SCOPED_TRACE(int(c.reason));
        desktop.minimize();
        ASSERT_TRUE(waitUntil([&] { return window.windowStates() & Qt::WindowMinimized; }));
        Q_EMIT icon->activated(c.reason);
        EXPECT_EQ(!(window.windowStates() & Qt::WindowMinimized), c.restores);
    }
}

TEST(DesktopTaskbar, LauncherEntryCarriesTheCount) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    LauncherSpy spy;
    ASSERT_TRUE(bus.connect({}, QLatin1String(taskbar_badge::kLauncherPath),
                            QStringLiteral("com.canonical.Unity.LauncherEntry"),
                            QStringLiteral("Update"), &spy, SLOT(Update(QString, QVariantMap))));
    MemoryPreferences prefs;
    DesktopWindow desktop(prefs);
    desktop.showUnreadCount(150);
    desktop.showUnreadCount(0);
    ASSERT_TRUE(waitUntil([&] { return spy.updates.size() == 2; }));
    EXPECT_EQ(spy.updates[0].value("count").toLongLong(), 150);
    EXPECT_TRUE(spy.updates[0].value("count-visible").toBool());
    EXPECT_FALSE(spy.updates[1].value("count-visible").toBool());
}

TEST_F(DesktopWindowTest, ClosingGoesIntoTheTrayOnlyWhenChosenAndTheTrayMenuOpensAndQuits) {
    DesktopWindow desktop(prefs);
    desktop.setTrayAvailableForTests(true);
    desktop.init(&window);
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    QMenu* menu = desktop.tray().menu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Mở"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Thoát"));

    // Chosen: the close hides the window, the tray's "Mở" shows it again.
    prefs.setValue(StartupSettings::kCloseToTrayKey, QStringLiteral("true"));
    QSignalSpy hidden(&desktop, &DesktopWindow::hiddenToTray);
    window.close();
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    menu->actions()[0]->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());

    // Without a tray to go to, a close is a close whatever the choice.
    desktop.setTrayAvailableForTests(false);
    window.close();
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_FALSE(window.isVisible());

    // "Thoát" asks to end the client (the window connects it to the application's quit).
    QSignalSpy quit(&desktop.tray(), &NotificationTray::quitRequested);
    menu->actions()[1]->trigger();
    EXPECT_EQ(quit.count(), 1);
}

TEST_F(DesktopWindowTest, AHiddenStartStaysInTheTrayOrMinimisedWithoutOne) {
    DesktopLaunch::resetForTests();
    qputenv("USERNAME", "desktop-window-hidden-" + QByteArray::number(qApp->applicationPid()));
    ASSERT_EQ(DesktopLaunch::init({QStringLiteral("--hidden")}), DesktopLaunch::Outcome::Owner);
    {
        DesktopWindow desktop(prefs);
        desktop.setTrayAvailableForTests(true);
        desktop.init(&window);
        EXPECT_FALSE(window.isVisible());
        desktop.bringToFront();  // the tray's "Mở", a notification's click
        EXPECT_TRUE(window.isVisible());
    }
    QQuickWindow other;
    DesktopWindow desktop(prefs);
    desktop.setTrayAvailableForTests(false);
    desktop.init(&other);
    EXPECT_TRUE(other.windowStates() & Qt::WindowMinimized);
    DesktopLaunch::resetForTests();
}

}  // namespace

int main(int argc, char** argv) {
    // A widgets application, as the client runs, for the tray icon.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "desktop_window_test.moc"
