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

// Where a round kills the client: on a line the client prints, after a number of further lines of
// a kind. Moments follow the client's own progress, so a slow machine kills at the same places.
struct KillMoment {
    const char* phase;
    QString trigger;   // the line (its first word) that opens the window
    QString counted;   // the kind of line counted after it, empty for "at once"
    int maxCount = 0;  // the kill comes after 0..maxCount counted lines
};

const KillMoment kMoments[] = {
    {"start", QStringLiteral("started"), {}, 0},
    {"open", QStringLiteral("signed-in"), {}, 0},
    {"writing", QStringLiteral("hub"), QStringLiteral("written"), 30},
    {"syncing", QStringLiteral("hub"), QStringLiteral("sent"), 6},
};
}  // namespace

// A client process is killed at moments spread over its start, the opening of its cache, its
// writing and its sending; after every restart the cache opens with everything it reported
// written, the draft is at least as new as the last reported one, and in the end every reported
// outbox item reached the server exactly once.
TEST_F(CacheE2E, SurvivesBeingKilledAtRandomMoments) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList written;
    QStringList queued;
    std::optional<std::pair<int, int>> lastDraft;
    QMap<QString, QStringList> spread;  // phase → the last line each kill followed

    // Runs the client until the moment (or to its end without one) and returns its lines.
    auto runHelper = [&](const QString& tag, const KillMoment* moment) -> QStringList {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(DURABILITY_HELPER),
                {server->url().toString(), dir.path(), conversationId, tag});
        EXPECT_TRUE(p.waitForStarted(60000));
        QStringList lines;
        auto take = [&] {
            while (p.canReadLine()) lines << QString::fromUtf8(p.readLine()).chopped(1);
        };
        if (moment) {
            const int wanted = moment->counted.isEmpty()
                                   ? 0
                                   : int(QRandomGenerator::global()->bounded(moment->maxCount + 1));
            auto reached = [&] {
                take();
                int at = -1;
                for (int i = 0; i < lines.size() && at < 0; ++i)
                    if (lines.at(i).section(u' ', 0, 0) == moment->trigger) at = i;
                if (at < 0) return false;
                int seen = 0;
                for (int i = at + 1; i < lines.size(); ++i)
                    if (lines.at(i).section(u' ', 0, 0) == moment->counted) ++seen;
                return seen >= wanted;
            };
            // The deadline only ends a client that stopped making progress.
            const bool ok =
                waitUntil([&] { return reached() || p.state() == QProcess::NotRunning; }, 120000) &&
                reached();
            p.kill();  // SIGKILL
            EXPECT_TRUE(ok) << moment->phase << " moment never came in round " << tag.toStdString();
            spread[QString::fromLatin1(moment->phase)]
                << (moment->counted.isEmpty() ? moment->trigger
                                              : QStringLiteral("%1+%2 %3")
                                                    .arg(moment->trigger)
                                                    .arg(wanted)
                                                    .arg(moment->counted));
        }
        EXPECT_TRUE(waitUntil([&] { return p.state() == QProcess::NotRunning; }, 120000));
        // The settings files' lock of the killed writer: this sandbox reuses process ids, so the
        // next start cannot tell the lock is stale and would wait half a minute for it.
        for (const QString& lock : QDir(dir.path()).entryList({QStringLiteral("*.lock")}))
            QFile::remove(dir.filePath(lock));
        take();  // a last line cut short by the kill is not taken: it has no newline
        return lines;
    };
    auto check = [&](const QStringList& lines, const QString& tag) {
        SCOPED_TRACE(tag.toStdString());
        for (const QString& line : lines) {
            const QString kind = line.section(u' ', 0, 0);
            const QString rest = line.section(u' ', 1);
            if (kind == u"cached") {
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

    for (int round = 0; round < 24; ++round) {
        const QString tag = QString::number(round);
        check(runHelper(tag, &kMoments[round % std::size(kMoments)]), tag);
    }
    const QStringList last = runHelper(QStringLiteral("drain"), nullptr);
    check(last, QStringLiteral("drain"));
    EXPECT_TRUE(last.contains(QStringLiteral("drained")));
    EXPECT_GT(queued.size(), 10);
    EXPECT_GT(written.size(), 10);
    for (const QString& clientId : std::as_const(queued))
        EXPECT_EQ(storedContentsWithClientId(clientId).size(), 1) << clientId.toStdString();
    for (auto it = spread.cbegin(); it != spread.cend(); ++it)
        std::printf("kills while %s, at: %s\n", qPrintable(it.key()),
                    qPrintable(it.value().join(QStringLiteral(", "))));
}
