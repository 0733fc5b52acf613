#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "cache_e2e_fixture.h"

using korvi::test::waitUntil;

namespace {
// "nháp 7-12" → (7, 12), so drafts can be compared by when they were written.
std::pair<int, int> draftTag(const QString& text) {
    const QStringList parts = text.section(u' ', 1).split(u'-');
    if (parts.size() != 2) return {-1, -1};
    return {parts.at(0).toInt(), parts.at(1).toInt()};
}
}  // namespace

// A client process is killed at random moments while it writes; after every restart the cache
// opens with everything it reported written, the draft is at least as new as the last reported
// one, and in the end every reported outbox item reached the server exactly once.
TEST_F(CacheE2E, SurvivesBeingKilledAtRandomMoments) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList written;
    QStringList queued;
    std::optional<std::pair<int, int>> lastDraft;
    int opened = 0;

    auto runHelper = [&](const QString& tag, int killAfterMs) -> QStringList {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(DURABILITY_HELPER),
                {server->url().toString(), dir.path(), conversationId, tag});
        EXPECT_TRUE(p.waitForStarted(5000));
        if (killAfterMs > 0) {
            waitUntil([] { return false; }, killAfterMs);
            p.kill();  // SIGKILL
        }
        EXPECT_TRUE(waitUntil([&] { return p.state() == QProcess::NotRunning; }, 20000));
        // The settings files' lock of the killed writer: this sandbox reuses process ids, so the
        // next start cannot tell the lock is stale and would wait half a minute for it.
        for (const QString& lock : QDir(dir.path()).entryList({QStringLiteral("*.lock")}))
            QFile::remove(dir.filePath(lock));
        const QByteArray out = p.readAllStandardOutput();
        QList<QByteArray> raw = out.split('\n');
        raw.removeLast();  // empty after a final newline, or a line cut short by the kill
        QStringList lines;
        for (const QByteArray& line : raw) lines << QString::fromUtf8(line);
        return lines;
    };
    auto check = [&](const QStringList& lines, const QString& tag) {
        SCOPED_TRACE(tag.toStdString());
        for (const QString& line : lines) {
            const QString kind = line.section(u' ', 0, 0);
            const QString rest = line.section(u' ', 1);
            if (kind == u"cached") {
                ++opened;
                const QStringList ids = rest.split(u',', Qt::SkipEmptyParts);
                for (const QString& id : std::as_const(written))
                    EXPECT_TRUE(ids.contains(id)) << "lost " << id.toStdString();
            } else if (kind == u"loaded-draft" && lastDraft) {
                EXPECT_GE(draftTag(line.section(u' ', 1)), *lastDraft) << line.toStdString();
            } else if (kind == u"written") {
                written << rest;
            } else if (kind == u"queued") {
                queued << rest;
            } else if (kind == u"draft") {
                lastDraft = draftTag(rest);
            }
        }
    };

    for (int round = 0; round < 22; ++round) {
        const QString tag = QString::number(round);
        const int killAfter = 150 + int(QRandomGenerator::global()->bounded(500));
        check(runHelper(tag, killAfter), tag);
    }
    const QStringList last = runHelper(QStringLiteral("drain"), 0);
    check(last, QStringLiteral("drain"));
    EXPECT_TRUE(last.contains(QStringLiteral("drained")));
    EXPECT_GE(opened, 12) << "too few rounds got as far as opening the cache";
    EXPECT_GT(queued.size(), 10);
    EXPECT_GT(written.size(), 10);
    for (const QString& clientId : std::as_const(queued))
        EXPECT_EQ(storedContentsWithClientId(clientId).size(), 1) << clientId.toStdString();
}
