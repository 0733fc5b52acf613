// The updater: waits for the client to end, unpacks the update package into the installation
// folder and, when asked, starts the client again.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <cstdio>

#include "package_install.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <signal.h>

#include <cerrno>
#endif

namespace {

constexpr int kWaitForClientMs = 120'000;

bool isRunning(qint64 pid) {
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process) return false;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

bool waitForExit(qint64 pid) {
    QDeadlineTimer deadline(kWaitForClientMs);
    while (pid > 0 && isRunning(pid)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    return true;
}

void report(const QString& text) {
    std::fprintf(stderr, "KorviChatUpdater: %s\n", qPrintable(text));
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption pid(QStringLiteral("pid"), QStringLiteral("Client process"), "id");
    const QCommandLineOption zip(QStringLiteral("zip"), QStringLiteral("Package"), "path");
    const QCommandLineOption dir(QStringLiteral("dir"), QStringLiteral("Installation"), "path");
    const QCommandLineOption exe(QStringLiteral("exe"), QStringLiteral("Client program"), "name");
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Version"), "tag");
    const QCommandLineOption restart(QStringLiteral("restart"), QStringLiteral("Start again"));
    parser.addOptions({pid, zip, dir, exe, version, restart});
    parser.process(app);
    if (!parser.isSet(zip) || !parser.isSet(dir)) {
        report(QStringLiteral("--zip and --dir are required"));
        return 2;
    }
    const QString exeName = parser.value(exe);
    if (exeName.contains(u'/') || exeName.contains(u'\\') || exeName == QLatin1String(".."))
        return 2;

    if (!waitForExit(parser.value(pid).toLongLong())) {
        report(QStringLiteral("the client did not end"));
        return 3;
    }
    const InstallResult result = installPackage(parser.value(zip), parser.value(dir));
    if (!result.ok) report(QStringLiteral("package refused: ") + result.error);
    // Whatever happened, the user gets a client back: the new one, or the one left in place.
    if (parser.isSet(restart) && !exeName.isEmpty()) {
        const QDir install(parser.value(dir));
        QProcess::startDetached(install.filePath(exeName), {}, install.absolutePath());
    }
    return result.ok ? 0 : 1;
}
