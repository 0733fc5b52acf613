// The profile column, the app lock and signing out, through the real window.
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "home_window_fixture.h"
#include "platform/desktop_updater.h"
#include "platform/desktop_window.h"
#include "platform/secure_store.h"
#include "services/app_lock.h"
#include "services/local_database.h"
#include "services/session.h"
#include "viewmodels/quiet_hours_vm.h"

namespace {

class ProfileUi : public HomeUi {
protected:
    void SetUp() override {
        HomeUi::SetUp();
        if (HasFatalFailure()) return;
        window->resize(1280, 800);
        click(named(QStringLiteral("Hệ thống")));
        ASSERT_TRUE(waitUntil([&] { return profile() && profile()->isVisible(); }));
    }
    QQuickItem* profile() const { return find("profilePage"); }
    // The user's cache files: the database and its journal.
    QStringList cacheFiles() const {
        const QString folder = client->context()->localDatabase()->folder();
        return QDir(folder).entryList({QStringLiteral("cache_") + userId + QStringLiteral("*")},
                                      QDir::Files);
    }
    QString route() const { return window->property("currentRoute").toString(); }
    void typeDigits(const char* pin) {
        for (const char* c = pin; *c; ++c) QTest::keyClick(window, *c);
    }
    QString padError(const char* pad) const {
        QQuickItem* p = find(pad);
        return p ? p->property("error").toString() : QString();
    }
    // Waits until the pad is ready for the next entry (the previous one evaluated or shaken off).
    bool padIdle(const char* pad) const {
        return waitUntil([&] {
            QQuickItem* p = find(pad);
            return p && p->isVisible() && p->hasActiveFocus() && !p->property("busy").toBool();
        });
    }
    // The confirmation on screen, answered with its confirm button.
    void confirm() {
        QObject* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = find("dialogHost")->property("current").value<QObject*>();
            return dialog && dialog->property("opened").toBool();
        }));
        auto* content = dialog->property("contentItem").value<QQuickItem*>();
        auto* ok = content ? content->property("confirmButton").value<QQuickItem*>() : nullptr;
        ASSERT_TRUE(ok);
        click(ok);
    }
    // The server's answer to a renewal with the refresh token.
    int refreshStatus(const QString& token) const {
        QNetworkAccessManager nam;
        QNetworkRequest request(server->url().resolved(QUrl("api/auth/refresh")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply =
            nam.post(request, QJsonDocument(QJsonObject{{"refreshToken", token}}).toJson());
        waitUntil([&] { return reply->isFinished(); });
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        return status;
    }
    QString userId;
};

TEST_F(ProfileUi, SigningOutEndsOnTheSignInScreenWithTheCacheGone) {
    // A copy that cannot update itself shows the version at the bottom instead of the check.
    EXPECT_EQ(named(QStringLiteral("Kiểm tra cập nhật"), profile()), nullptr);
    EXPECT_TRUE(find("versionLine")->isVisible());
    EXPECT_EQ(find("versionLine")->property("text").toString(),
              QStringLiteral("Phiên bản 1.0.0 (build 261010001)"));
    userId = client->context()->session()->userId();
    ASSERT_FALSE(userId.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !cacheFiles().isEmpty(); }));
    const QString refresh = client->context()->session()->refreshToken();
    ASSERT_TRUE(await(client->context()->core().appLock().setPin("2580")));

    click(named(QStringLiteral("Đăng xuất"), profile()));
    confirm();
    ASSERT_TRUE(waitUntil([&] { return route() == "/login"; }));
    EXPECT_TRUE(waitUntil([&] { return cacheFiles().isEmpty(); }))
        << cacheFiles().join(", ").toStdString();
    EXPECT_TRUE(client->context()->session()->userId().isEmpty());
    EXPECT_FALSE(client->context()->signalR()->isConnected());
    SecureStore& secure = client->context()->secureStore();
    EXPECT_FALSE(await(secure.read(AppLock::kPinKey)));
    // The server no longer renews the session.
    ASSERT_TRUE(waitUntil([&] { return server->requestCount("POST api/auth/logout") == 1; }));
    EXPECT_EQ(refreshStatus(refresh), 401);
}

TEST_F(ProfileUi, TheLockIsSetLockedAtOnceAndFourWrongPinsSignOut) {
    userId = client->context()->session()->userId();
    EXPECT_EQ(named(QStringLiteral("Đổi mã PIN"), profile()), nullptr);
    EXPECT_EQ(named(QStringLiteral("Khoá ngay"), profile()), nullptr);

    // Turning the lock on: a new PIN, a mismatched repeat asked again, then the right one.
    click(named(QStringLiteral("Khoá ứng dụng"), profile()));
    ASSERT_TRUE(padIdle("stepPinPad"));
    typeDigits("2580");
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* p = find("stepPinPad");
        return p && p->property("title").toString() == QStringLiteral("Nhập lại mã PIN") &&
               p->hasActiveFocus();
    }));
    typeDigits("1111");
    ASSERT_TRUE(waitUntil([&] {
        return padError("stepPinPad") == QStringLiteral("Mã PIN không khớp, hãy nhập lại");
    }));
    ASSERT_TRUE(padIdle("stepPinPad"));
    typeDigits("2580");
    ASSERT_TRUE(
        waitUntil([&] { return named(QStringLiteral("Khoá ngay"), profile()) != nullptr; }));
    EXPECT_NE(named(QStringLiteral("Đổi mã PIN"), profile()), nullptr);
    EXPECT_TRUE(await(client->context()->core().appLock().verify("2580")));
    QQuickItem* railLock = find("railLockButton");
    ASSERT_TRUE(railLock);
    EXPECT_TRUE(railLock->isVisible());
    shoot("profile.png");

    click(named(QStringLiteral("Khoá ngay"), profile()));
    ASSERT_TRUE(waitUntil([&] { return route() == "/lock"; }));
    const QStringList expected = {"Sai mã PIN, còn 3 lần thử", "Sai mã PIN, còn 2 lần thử",
                                  "Sai mã PIN, còn 1 lần thử"};
    for (const QString& error : expected) {
        ASSERT_TRUE(padIdle("lockPinPad"));
        typeDigits("0000");
        ASSERT_TRUE(waitUntil([&] { return padError("lockPinPad") == error; }))
            << error.toStdString();
        if (error == expected.first()) shoot("pin_wrong.png");
    }
    ASSERT_TRUE(padIdle("lockPinPad"));
    typeDigits("0000");
    ASSERT_TRUE(waitUntil([&] { return route() == "/login"; }));
    EXPECT_TRUE(waitUntil([&] {
        return named(QStringLiteral("Nhập sai mã PIN quá 4 lần, vui lòng đăng nhập lại")) !=
               nullptr;
    }));
    EXPECT_TRUE(client->context()->session()->userId().isEmpty());
    EXPECT_FALSE(await(client->context()->secureStore().read(AppLock::kPinKey)));
    EXPECT_FALSE(await(client->context()->secureStore().read(AppLock::kFailedAttemptsKey)));
}

// A client installed where it can update itself, against the development server's update
// endpoint.
class InstalledProfileUi : public ProfileUi {
protected:
    ClientAppOptions clientOptions() override {
        ClientAppOptions options = HomeUi::clientOptions();
        const QString folder = installRoot.filePath("korvichat");
        QDir().mkpath(folder);
        QFile marker(folder + "/version.txt");
        marker.open(QIODevice::WriteOnly);
        // A stand-in updater that only ends: the real one is tested on its own.
        QFile updater(folder + "/" + DesktopUpdater::kUpdaterName);
        updater.open(QIODevice::WriteOnly);
        updater.write("#!/bin/sh\nexit 0\n");
        updater.setPermissions(updater.permissions() | QFileDevice::ExeOwner);
        updater.close();
        options.config.updateBaseUrl = server->url();
        options.config.tempFolder = installRoot.filePath("temp");
        options.config.updater =
            DesktopUpdater::Setup{folder, "korvichat", installRoot.path(), 0, [this] { ++quits; }};
        return options;
    }
    // The content of the update offer on screen, if any.
    QQuickItem* updateDialog() const {
        auto* d = find("dialogHost")->property("current").value<QObject*>();
        if (!d || d->objectName() != "updateDialog" || !d->property("visible").toBool())
            return nullptr;
        return d->property("contentItem").value<QQuickItem*>();
    }
    devserver::UpdateOffer offer(bool forced) const {
        devserver::UpdateOffer o;
        o.version = QStringLiteral("1.0.1");
        o.versionCode = 261010002;
        o.forceUpdate = forced;
        o.releaseNote =
            QStringLiteral("• Ghim tin nhắn trong nhóm\n• Sửa lỗi gửi ảnh khi mạng chập chờn");
        o.package = QByteArray("PK not a real package");
        return o;
    }

    QTemporaryDir installRoot;
    int quits = 0;
};

TEST_F(InstalledProfileUi, TheManualCheckTellsWhatItFound) {
    EXPECT_FALSE(find("versionLine")->isVisible());
    QQuickItem* tile = named(QStringLiteral("Kiểm tra cập nhật"), profile());
    ASSERT_TRUE(tile);
    click(tile);
    ASSERT_TRUE(waitUntil(
        [&] { return named(QStringLiteral("Bạn đang dùng phiên bản mới nhất")) != nullptr; }));

    server->offerUpdate(offer(false));
    click(tile);
    ASSERT_TRUE(waitUntil([&] { return updateDialog() != nullptr; }));
    EXPECT_NE(named(QStringLiteral("Có bản cập nhật mới")), nullptr);
    shoot("update_dialog.png");
    click(named(QStringLiteral("Để sau"), updateDialog()));
    ASSERT_TRUE(waitUntil([&] { return updateDialog() == nullptr; }));

    // A forced update offers no way out.
    server->offerUpdate(offer(true));
    click(tile);
    ASSERT_TRUE(waitUntil([&] { return updateDialog() != nullptr; }));
    EXPECT_NE(named(QStringLiteral("Cần cập nhật bắt buộc")), nullptr);
    EXPECT_EQ(named(QStringLiteral("Để sau"), updateDialog()), nullptr);
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 400));
    drainQueuedCalls();
    EXPECT_NE(updateDialog(), nullptr);

    // Accepting it downloads and verifies the package, hands it to the updater and ends.
    click(named(QStringLiteral("Cập nhật và mở lại"), updateDialog()));
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
}

// The update server cannot be reached: the manual check says so.
TEST_F(InstalledProfileUi, AnUnreachableUpdateServerIsReported) {
    server->forceRoute({"api/Veltra/GetLatestVersion", "POST", 503, "down"});
    click(named(QStringLiteral("Kiểm tra cập nhật"), profile()));
    EXPECT_TRUE(waitUntil([&] {
        return named(QStringLiteral("Không kiểm tra được bản cập nhật, vui lòng thử lại")) !=
               nullptr;
    }));
}

// The start-up and quiet-hours settings, with the session's autostart folder of the test's own.
class ProfileStartupUi : public ProfileUi {
protected:
    void SetUp() override {
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        ProfileUi::SetUp();
    }
    void TearDown() override {
        ProfileUi::TearDown();
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }
    QString entry() const { return config.path() + "/autostart/korvichat.desktop"; }
    QString subtitleOf(const char* tile) const {
        QQuickItem* t = find(tile);
        return t ? t->property("subtitle").toString() : QString();
    }
    QTemporaryDir config;
    QByteArray savedConfig;
};

TEST_F(ProfileStartupUi, StartingWithTheSystemPausingAndClosingIntoTheTray) {
    QQuickItem* autostart = named(QStringLiteral("Khởi động cùng hệ thống"), profile());
    ASSERT_TRUE(autostart);
    EXPECT_FALSE(autostart->property("switchOn").toBool());  // off on a fresh installation
    EXPECT_FALSE(QFile::exists(entry()));

    click(autostart);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(entry()); }));
    QFile file(entry());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(
        text.contains("\nExec=\"" + QCoreApplication::applicationFilePath() + "\" --hidden\n"))
        << text.toStdString();
    EXPECT_TRUE(autostart->property("switchOn").toBool());
    EXPECT_EQ(subtitleOf("autostartTile"), QStringLiteral("Chạy ẩn dưới khay khi mở máy"));

    // From the keyboard: the row has the focus and Enter switches it off again.
    autostart->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(entry()); }));
    EXPECT_FALSE(autostart->property("switchOn").toBool());

    // Quiet hours: the pause menu, then a daily period shown in its tile.
    QuietHoursVM* quiet = client->context()->quietHours();
    ASSERT_TRUE(quiet);
    EXPECT_EQ(subtitleOf("quietPauseTile"), QStringLiteral("Đang nhận thông báo"));
    click(named(QStringLiteral("Tạm dừng thông báo"), profile()));
    QQuickItem* hour = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (hour = named(QStringLiteral("Tạm dừng thông báo trong 1 giờ"))) != nullptr;
    }));
    click(hour);
    ASSERT_TRUE(waitUntil([&] { return quiet->paused(); }));
    EXPECT_TRUE(subtitleOf("quietPauseTile").startsWith(QStringLiteral("Tạm dừng đến ")));
    EXPECT_EQ(named(QStringLiteral("Khung giờ yên lặng"), profile()), nullptr);
    click(named(QStringLiteral("Giờ yên lặng hằng ngày"), profile()));
    ASSERT_TRUE(waitUntil([&] { return quiet->dailyEnabled(); }));
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("Khung giờ yên lặng"), profile()); }));
    EXPECT_EQ(subtitleOf("quietDailyTile"), QStringLiteral("22:00 – 07:00"));
    // The period from the keyboard: the dialog opens on the start hour, Up moves it on an hour.
    click(named(QStringLiteral("Khung giờ yên lặng"), profile()));
    QQuickItem* startHour = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        startHour = find("quietStartHour");
        return startHour && startHour->hasActiveFocus();
    }));
    QTest::keyClick(window, Qt::Key_Up);
    click(find("quietSave"));
    ASSERT_TRUE(waitUntil([&] { return quiet->dailyStart() == 23 * 60; }));
    EXPECT_EQ(quiet->dailyEnd(), 7 * 60);
    EXPECT_EQ(subtitleOf("quietDailyTile"), QStringLiteral("23:00 – 07:00"));

    // Closing into the tray, chosen in the profile.
    click(named(QStringLiteral("Đóng vào khay hệ thống"), profile()));
    ASSERT_TRUE(waitUntil([&] { return find("closeToTrayTile")->property("switchOn").toBool(); }));
    shoot("profile_startup.png");
    DesktopWindow* desktop = DesktopWindow::instance();
    ASSERT_TRUE(desktop);
    desktop->setTrayAvailableForTests(true);
    ASSERT_TRUE(desktop->closesToTray());
    window->close();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(route(), "/home");  // still running, signed in
    EXPECT_TRUE(client->context()->signalR()->isConnected());
    // A notification's click or the tray's "Mở" brings it back.
    desktop->bringToFront();
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    EXPECT_EQ(route(), "/home");
}

}  // namespace
