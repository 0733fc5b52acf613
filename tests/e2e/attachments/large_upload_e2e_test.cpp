// A 200 MB file goes to the server program in chunks while the client's resident memory stays
// within a few chunks of what it was before: never the file, never the chunks sent so far.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <iostream>

#include "attachments_fixture.h"

using korvi::test::await;

namespace {

constexpr qint64 kLargeFile = 200LL * 1000 * 1000;
constexpr qint64 kChunk = 4 * 1024 * 1024;

// This process's resident set in bytes, from /proc/self/status.
qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

}  // namespace

class LargeUploadE2ETest : public AttachmentsFixture {
public:
    QProcess program;
    QTemporaryDir serverData;

    void SetUp() override {
        program.setProgram(QStringLiteral(CHAT_DEVSERVER_EXE));
        program.setArguments({"--port", "0", "--seed", "demo", "--data-dir", serverData.path()});
        program.start();
        ASSERT_TRUE(program.waitForStarted(5000));
        QString output;
        QUrl url;
        ASSERT_TRUE(korvi::test::waitUntil(
            [&] {
                output += QString::fromUtf8(program.readAllStandardOutput());
                const auto match = QRegularExpression("listening on (\\S+)").match(output);
                if (match.hasMatch()) url = QUrl(match.captured(1));
                return url.isValid();
            },
            15000))
            << output.toStdString();
        makeClient(url);
        ready(url);
    }
    void TearDown() override {
        program.terminate();
        program.waitForFinished(5000);
    }
};

TEST_F(LargeUploadE2ETest, ResidentMemoryStaysWithinAFewChunksAboveIdle) {
    // A sparse file: 200 MB on paper, nothing on the disk.
    const QString path = temp.filePath(QStringLiteral("ban-ghi.bin"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kLargeFile));
    }
    // A first chunked upload settles what the network stack keeps for good.
    {
        const QString warm = temp.filePath(QStringLiteral("warm.bin"));
        QFile file(warm);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(2 * kChunk + 1));
        file.close();
        await(api->uploadFile(conversationId, UploadSource::fromFile(warm)));
    }
    const qint64 idle = residentBytes();
    ASSERT_GT(idle, 0);

    qint64 peak = idle;
    QList<qint64> steps;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = qMax(peak, residentBytes()); });
    sampler.start(2);
    const AttachmentDto a = await(
        api->uploadFile(conversationId, UploadSource::fromFile(path), [&](qint64 sent, qint64) {
            steps.append(sent);
            peak = qMax(peak, residentBytes());
        }));
    sampler.stop();

    EXPECT_EQ(a.sizeBytes, kLargeFile);
    EXPECT_EQ(steps.size(), (kLargeFile + kChunk - 1) / kChunk);
    EXPECT_EQ(steps.value(0), kChunk);
    EXPECT_EQ(steps.last(), kLargeFile);
    // A chunk is read, framed and buffered by the socket (three copies at once); the allocator
    // may keep some of that a while. Eight chunks is 32 MB: a file or the chunks kept are far more.
    // AddressSanitizer holds freed memory back on purpose, so there the figure says nothing.
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(peak - idle, 8 * kChunk) << "idle " << idle << " peak " << peak;
#endif
    std::cout << "resident idle " << idle / 1024 << " KiB, peak " << peak / 1024 << " KiB (+"
              << (peak - idle) / 1024 << " KiB)" << std::endl;
}
