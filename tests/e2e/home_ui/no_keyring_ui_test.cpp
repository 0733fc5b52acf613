#include <QDirIterator>

#include "home_window_fixture.h"
#include "services/session.h"

namespace {

constexpr auto kService = "Korvi Chat Test";

// The real client on a desktop whose session bus has no credential store (this test runs on a
// private bus that can start no services): the operating system's store and plain settings
// files, as on such a machine.
class NoKeyringUi : public HomeUi {
protected:
    ClientAppOptions clientOptions() override {
        ClientAppOptions options = HomeUi::clientOptions();
        options.config.dataFolder = data.path();
        options.makeSecureStore = [] {
            return std::make_unique<KeychainSecureStore>(QString::fromLatin1(kService));
        };
        options.makePreferences = [this] {
            return std::make_unique<SettingsPreferences>(data.filePath("prefs.ini"));
        };
        return options;
    }

    QObject* currentDialog() const {
        QQuickItem* host = find("dialogHost");
        return host ? host->property("current").value<QObject*>() : nullptr;
    }
    QString dialogTitle() const {
        QObject* dialog = currentDialog();
        return dialog ? dialog->property("title").toString() : QString();
    }
    // Every file of the data folder that holds one of the texts.
    QStringList filesHolding(const QStringList& secrets) const {
        QStringList out;
        QDirIterator it(data.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = f.readAll();
            for (const QString& s : secrets)
                if (!s.isEmpty() && bytes.contains(s.toUtf8())) out << f.fileName();
        }
        return out;
    }
    bool cacheFileExists() const {
        return !QDir(data.path()).entryList({QStringLiteral("cache_*")}).isEmpty();
    }

    QTemporaryDir data;
};

// Sign-in works and messages flow without a store; the user is told once; nothing secret
// reaches the disk; and when a keyring comes up, a retry keeps the session and the cache.
TEST_F(NoKeyringUi, WorksOnlineTellsOnceAndKeepsTheSessionWhenAStoreAppears) {
    const AppSession* session = client->context()->session();
    ASSERT_FALSE(session->userId().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !dialogTitle().isEmpty(); }, 15000));
    EXPECT_EQ(dialogTitle(), QStringLiteral("Không thể ghi nhớ đăng nhập trên máy này"));
#ifdef SCREENS_DIR
    window->resize(1280, 800);
    shoot("credential_store_notice.png");
#endif
    QQuickItem* understood = named(QStringLiteral("Đã hiểu"));
    ASSERT_TRUE(understood);
    click(understood);
    ASSERT_TRUE(waitUntil([&] { return currentDialog() == nullptr; }));

    // Messages flow while online.
    const QList<ConversationDto> direct = serverDirect();
    QString target;
    for (const ConversationDto& c : direct)
        if (c.name.contains(QStringLiteral("Minh"))) target = c.id;
    ASSERT_FALSE(target.isEmpty());
    ASSERT_TRUE(await(minh->hub().sendMessage(SendMessageRequest::text(
        target, QStringLiteral("Không có kho vẫn nhận được"), std::nullopt, newClientId()))));
    ASSERT_TRUE(waitUntil([&] {
        const ConversationDto first = rowAt("directRows", 0);
        return first.id == target && first.lastMessage &&
               first.lastMessage->content == QStringLiteral("Không có kho vẫn nhận được");
    }));
    const QStringList secrets{session->accessToken(), session->refreshToken()};
    ASSERT_FALSE(secrets.first().isEmpty());
    EXPECT_EQ(filesHolding(secrets), QStringList());
    EXPECT_FALSE(cacheFileExists()) << "a cache without a kept key";

    // The next start signs in again (nothing was kept) and says nothing more.
    startSignedIn();
    ASSERT_FALSE(HasFatalFailure());
    drainQueuedCalls();
    EXPECT_EQ(currentDialog(), nullptr);

    // A keyring comes up on the bus: the client offers to try again, and the retry keeps both.
    QTemporaryDir keyringHome;
    QDir(keyringHome.path()).mkpath("runtime");
    QFile::setPermissions(keyringHome.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess keyring;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", keyringHome.filePath("runtime"));
    env.insert("XDG_DATA_HOME", keyringHome.filePath("data"));
    env.insert("HOME", keyringHome.path());
    keyring.setProcessEnvironment(env);
    keyring.start("gnome-keyring-daemon", {"--unlock", "--components=secrets"});
    ASSERT_TRUE(keyring.waitForStarted(30000));
    keyring.write("test-keyring-password");
    keyring.closeWriteChannel();
    ASSERT_TRUE(waitUntil([&] { return keyring.state() == QProcess::NotRunning; }, 60000));

    ASSERT_TRUE(waitUntil([&] { return dialogTitle() == QStringLiteral("Đã có kho lưu mật khẩu"); },
                          30000));
    QQuickItem* retry = named(QStringLiteral("Thử lại"));
    ASSERT_TRUE(retry);
    click(retry);
    ASSERT_TRUE(waitUntil([&] { return cacheFileExists(); }, 30000));
    KeychainSecureStore store{QString::fromLatin1(kService)};
    session = client->context()->session();  // the restarted client's
    // The cache may open as soon as the keyring is there; the retry's own save ends after it.
    ASSERT_TRUE(waitUntil(
        [&] { return named(QStringLiteral("Đã ghi nhớ đăng nhập trên máy này")); }, 30000));
    EXPECT_EQ(await(store.read(QStringLiteral("accessToken"))), session->accessToken());
    EXPECT_FALSE(client->context()->credentialStore()->unavailable());
}

}  // namespace
