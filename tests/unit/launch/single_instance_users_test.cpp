// The single-instance socket is a private channel of one operating-system user: the owner hears no
// other user, and a start never hands its arguments (which may hold a sign-in token) to a listener
// of another user.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QtEndian>

#include "log_capture.h"
#include "platform/single_instance.h"
#include "test_support.h"

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

using korvi::test::waitUntil;

constexpr uid_t kNobody = 65534;

QString uniqueName(const char* tag) {
    return QStringLiteral("Korvi_Chat_users_%1_%2").arg(tag).arg(qApp->applicationPid());
}

sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(),
                std::min(size_t(bytes.size()), sizeof(address.sun_path) - 1));
    return address;
}

// Only async-signal-safe calls below a fork: the test process has threads.
void becomeNobody() {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(90);
}

// Waits for the child while the event loop keeps serving; its exit code, or -1.
int exitCodeOf(pid_t child) {
    int status = 0;
    pid_t done = 0;
    waitUntil([&] { return (done = waitpid(child, &status, WNOHANG)) != 0; }, 10000);
    if (done != child) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstanceUsers, PeerCheckComparesTheUserAtTheOtherEnd) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const uint me = SingleInstance::currentUser();
    EXPECT_TRUE(SingleInstance::peerIsUser(pair[0], me));
    EXPECT_FALSE(SingleInstance::peerIsUser(pair[0], me + 1));
    close(pair[0]);
    close(pair[1]);
    // A closed or never-opened descriptor proves nothing and is refused.
    EXPECT_FALSE(SingleInstance::peerIsUser(pair[0], me));
    EXPECT_FALSE(SingleInstance::peerIsUser(-1, me));
}

TEST(SingleInstanceUsers, SocketIsReachableByItsUserAlone) {
    SingleInstance owner(uniqueName("mode"));
    ASSERT_EQ(owner.start({}), SingleInstance::Role::Owner);
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(owner.serverName()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_uid, getuid());
    EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;
}

TEST(SingleInstanceUsers, OwnerRefusesAStartHandedOverByAnotherUser) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
    const QString name = uniqueName("refuse");
    SingleInstance owner(name);
    ASSERT_EQ(owner.start({}), SingleInstance::Role::Owner);
    QList<QStringList> received;
    QObject::connect(&owner, &SingleInstance::argumentsReceived,
                     [&](const QStringList& args) { received.append(args); });
    const sockaddr_un address = addressOf(owner.serverName());
    const QByteArray payload = SingleInstance::encode({"--open-conversation=Xy"});
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame += payload;

    enum Outcome { Connected = 0, NoAccess = 1, OtherError = 2, Acknowledged = 3 };
    auto startAsNobody = [&] {
        const pid_t child = fork();
        if (child == 0) {
            becomeNobody();
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
                _exit(errno == EACCES ? NoAccess : OtherError);
            if (write(fd, frame.constData(), size_t(frame.size())) != frame.size())
                _exit(OtherError);
            char reply = 0;
            // The owner closes (or resets) without the acknowledgement it gives its own user.
            _exit(read(fd, &reply, 1) == 1 ? Acknowledged : Connected);
        }
        return exitCodeOf(child);
    };

    // As set up, the socket's rights alone keep the other user out.
    EXPECT_EQ(startAsNobody(), NoAccess);

    // With those rights loosened (a careless folder), the peer check still refuses.
    const QByteArray socketPath = QFile::encodeName(owner.serverName());
    const QByteArray folder = QFile::encodeName(QFileInfo(owner.serverName()).absolutePath());
    struct stat folderInfo {};
    ASSERT_EQ(stat(folder.constData(), &folderInfo), 0);
    ASSERT_EQ(chmod(folder.constData(), 0711), 0);
    ASSERT_EQ(chmod(socketPath.constData(), 0777), 0);
    korvi::test::LogCapture logs;
    const int loosened = startAsNobody();
    chmod(folder.constData(), folderInfo.st_mode & 07777);
    EXPECT_EQ(loosened, Connected);
    EXPECT_EQ(logs.count("Launch", "Refused a start"), 1) << logs.lines().join('\n').toStdString();
    QTest::qWait(50);
    EXPECT_TRUE(received.isEmpty());
}

TEST(SingleInstanceUsers, StartHandsNothingToAListenerOfAnotherUser) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
    SingleInstance later(uniqueName("impostor"));
    QLocalServer::removeServer(later.serverName());
    const sockaddr_un address = addressOf(later.serverName());
    int report[2];
    ASSERT_EQ(pipe(report), 0);

    // Another user listens under our instance name and records what it is handed.
    const pid_t child = fork();
    if (child == 0) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) _exit(3);
        becomeNobody();
        if (listen(fd, 8) != 0) _exit(4);
        char ready = 'r';
        if (write(report[1], &ready, 1) != 1) _exit(5);
        const int peer = accept(fd, nullptr, nullptr);
        char buffer[4096];
        ssize_t total = 0;
        for (ssize_t n; (n = read(peer, buffer, sizeof buffer)) > 0;) total += n;
        _exit(total > 0 ? 1 : 0);
    }
    close(report[1]);
    char ready = 0;
    ASSERT_EQ(read(report[0], &ready, 1), 1);
    close(report[0]);

    korvi::test::LogCapture logs;
    later.start({"--sso-token=secret"}, 500);
    EXPECT_EQ(exitCodeOf(child), 0) << "the other user's listener was handed the arguments";
    EXPECT_GE(logs.count("Launch", "The instance socket belongs to another user"), 1);
    unlink(QFile::encodeName(later.serverName()).constData());
}

}  // namespace
#endif
