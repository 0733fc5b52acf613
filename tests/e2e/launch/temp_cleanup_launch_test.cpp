#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "test_support.h"

namespace {

using korvi::test::waitUntil;

QString makeFile(const QString& path, qint64 ageSeconds) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush();  // else the write at close makes it new again
    EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
    return path;
}

// The real client, started with a temporary folder of its own, trims it while it runs.
TEST(TempCleanupLaunch, TheClientCleansItsTemporaryFolderAtStart) {
    QTemporaryDir root;
    const QString temp = root.filePath(QStringLiteral("tmp/KorviChat"));
    const QString staleRecording = makeFile(temp + QStringLiteral("/voice_1.m4a"), 25 * 3600);
    const QString freshRecording = makeFile(temp + QStringLiteral("/voice_2.m4a"), 3600);
    const QString staleAttachment =
        makeFile(temp + QStringLiteral("/attachments/a1/report.pdf"), 8 * 24 * 3600);

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", root.filePath(QStringLiteral("tmp")));
    env.insert("HOME", root.path());
    env.insert("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")));
    env.insert("XDG_DATA_HOME", root.filePath(QStringLiteral("data")));
    env.insert("XDG_CACHE_HOME", root.filePath(QStringLiteral("cache")));
    env.insert("USERNAME", "temp-cleanup-" + QString::number(qApp->applicationPid()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    client.setProcessEnvironment(env);
    client.start(KORVICHAT_BIN, {});
    ASSERT_TRUE(client.waitForStarted(5000));

    const bool cleaned = waitUntil(
        [&] { return !QFileInfo::exists(staleRecording) && !QFileInfo::exists(staleAttachment); },
        30000);
    const bool stillRunning = client.state() == QProcess::Running;
    client.kill();
    client.waitForFinished(5000);
    EXPECT_TRUE(stillRunning) << client.readAllStandardError().toStdString();
    EXPECT_TRUE(cleaned);
    EXPECT_TRUE(QFileInfo::exists(freshRecording));
}

}  // namespace
