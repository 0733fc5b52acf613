// Runs every benchmark against an in-process development server and prints one table and one
// "BENCH <name> <value> <unit> floor=<value> ratio=<value>" line per figure.
//   bench_runner [--runs N] [--logs DIR] [--only name,name]
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "bench_probe.h"
#include "bench_support.h"
#include "dev_server.h"
#include "figures.h"

namespace {

// What one child process left behind. `events` keeps the last value reported under each name, and
// a missing name reads as 0 through `value()`, so callers test `contains` where 0 would mislead.
// `startedNs` is on the monotonic clock that the client also stamps its first frame with, which
// lets the two be subtracted across processes.
struct ChildRun {
    bool ok = false;
    qint64 startedNs = 0;
    QHash<QString, qint64> events;
};

// Starts the benchmark programs one after another: `run` returns only when the child has ended or
// its time is up, so two children never compete for the machine. The log folder must exist before
// the first run.
class Children {
public:
    Children(QString binDir, QString logDir)
        : m_bin(std::move(binDir)), m_logs(std::move(logDir)) {}

    // Runs one benchmark program to its end; `onEvent` sees each reported event as it comes.
    ChildRun run(const QString& program, const QStringList& arguments,
                 const QHash<QString, QString>& env,
                 const std::function<void(const QString&, qint64)>& onEvent = {},
                 int timeoutMs = 660000) {
        ChildRun out;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set before the caller's variables, so an entry in `env` can still replace it. Whatever
        // is set in the runner's own environment also reaches the child unless overwritten here.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
        for (auto it = env.cbegin(); it != env.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
        // Appending keeps the output of repeated runs of one program together in a single log.
        process.setStandardErrorFile(QDir(m_logs).filePath(program + QStringLiteral(".log")),
                                     QIODevice::Append);
        // A local event loop instead of a blocking wait: the development server lives in this
        // process and has to go on answering while the child runs.
        QEventLoop loop;
        QByteArray buffer;
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
            buffer += process.readAllStandardOutput();
            qsizetype end;
            // Output arrives in arbitrary pieces, so only complete lines are taken and the rest
            // stays in `buffer`. If "KORVI_BENCH open-us 12" comes first and "345" with its line
            // end later, the event is read once, as 12345. Lines of another shape are dropped.
            while ((end = buffer.indexOf('\n')) >= 0) {
                const QList<QByteArray> parts = buffer.left(end).trimmed().split(' ');
                buffer.remove(0, end + 1);
                if (parts.size() != 3 || parts.at(0) != "KORVI_BENCH") continue;
                const QString name = QString::fromLatin1(parts.at(1));
                out.events.insert(name, parts.at(2).toLongLong());
                if (onEvent) onEvent(name, parts.at(2).toLongLong());
            }
        });
        QObject::connect(&process, &QProcess::finished, &loop,
                         [&](int code, QProcess::ExitStatus status) {
                             // A crash can come with any exit code, so both conditions are needed.
                             // The client exits with 3 when it gives up waiting and 5 when the
                             // chat does not show, and both count as failed.
                             out.ok = code == 0 && status == QProcess::NormalExit;
                             loop.quit();
                         });
        // The default limit of 660 s lies above the client's own 600 s, so a stuck client normally
        // reports and ends by itself first. With `loop` as the context, the timer dies with this
        // call and cannot fire into a later run.
        QTimer::singleShot(timeoutMs, &loop, [&] {
            process.kill();
            loop.quit();
        });
        // Taken before the process is launched, so the start figures include creating the process
        // and loading its libraries.
        out.startedNs = bench_probe::monotonicNs();
        // Profiling: KORVI_BENCH_WRAP (say "valgrind --tool=callgrind") runs the children of the
        // modes listed in KORVI_BENCH_WRAP_MODES under it.
        const QStringList wrap =
            qEnvironmentVariable("KORVI_BENCH_WRAP").split(u' ', Qt::SkipEmptyParts);
        // Read from the caller's `env` alone. A program run without a mode, such as the plain list
        // in the start rounds, counts as "start" and is wrapped along with the client.
        const QString mode = env.value(QStringLiteral("KORVI_BENCH_MODE"), QStringLiteral("start"));
        if (!wrap.isEmpty() &&
            qEnvironmentVariable("KORVI_BENCH_WRAP_MODES").split(u',').contains(mode))
            process.start(wrap.first(),
                          wrap.mid(1) + QStringList{QDir(m_bin).filePath(program)} + arguments);
        else
            process.start(QDir(m_bin).filePath(program), arguments);
        loop.exec();
        // After a timeout the killed child may still be ending; this gives it up to five seconds
        // before `process` is destroyed.
        if (process.state() != QProcess::NotRunning) process.waitForFinished(5000);
        if (!out.ok)
            std::fprintf(stderr, "bench: %s failed (see %s)\n", qPrintable(program),
                         qPrintable(m_logs));
        return out;
    }

private:
    QString m_bin;
    QString m_logs;
};

double median(QList<double> values) {
    return bench::percentile(std::move(values), 0.5);
}

// A time in milliseconds as the median of runs against the median of its floor's runs; met when
// within `maxRatio` of the floor and under `maxMs`.
Figure medianTimeFigure(const QString& name, const QList<double>& ours, const QList<double>& floor,
                        double maxRatio, double maxMs) {
    // With limits 1.5 and 400 ms, 300 ms over a floor of 210 ms is a ratio of 1.43 and meets the
    // aim; 420 ms over 300 ms has the better ratio, 1.4, but misses it on the absolute limit.
    Figure f;
    f.name = name;
    f.unit = QStringLiteral("ms");
    f.value = median(ours);
    f.floor = median(floor);
    f.ratio = f.floor > 0 ? f.value / f.floor : 0;
    f.aim = QStringLiteral("ratio <= %1, < %2 ms").arg(maxRatio).arg(maxMs);
    f.met = !ours.isEmpty() && f.ratio <= maxRatio && f.value < maxMs;
    return f;
}

// `memory` and `growth` stay at their defaults when the browsing part is not asked for, so they
// may be printed only after a run with `browseToo`.
struct StartAndMemory {
    Figure start;
    Figure memory;
    Figure growth;
};

// Given to the client in the start rounds in place of the server's address, so that the list being
// timed comes from the cache. It is plain HTTP, which the bench client allows to loopback.
const QString kUnreachable = QStringLiteral("http://127.0.0.1:9/");

// The client's environment over a data folder, signed in once through the server so that the
// cache and the stored session exist.
QHash<QString, QString> signedInClient(Children& children, devserver::DevServer& server,
                                       QTemporaryDir& data) {
    // Profiling: KORVI_BENCH_KEEP_DATA keeps the folder for runs by hand.
    if (qEnvironmentVariableIsSet("KORVI_BENCH_KEEP_DATA")) {
        data.setAutoRemove(false);
        std::fprintf(stderr, "bench: client data in %s\n", qPrintable(data.path()));
    }
    // The returned environment names the folder and the row count but neither mode nor server
    // address; callers add those to a copy. The folder is removed with `data`, which must
    // therefore outlive every run that uses the environment.
    const QString folder = data.path();
    QHash<QString, QString> env{
        {QStringLiteral("KORVI_BENCH_DATA"), folder},
        {QStringLiteral("KORVI_BENCH_ROWS"), QString::number(BenchFixture::kDirect)}};
    QHash<QString, QString> fill = env;
    fill.insert(QStringLiteral("KORVI_BENCH_MODE"), QStringLiteral("fill"));
    fill.insert(QStringLiteral("KORVI_BENCH_BASE_URL"), server.url().toString());
    const QString token = server.mintSsoToken(QStringLiteral("lan.tran"));
    // Only this run gets a token. Later runs on the same folder pass none and depend on the
    // session stored here.
    children.run(QStringLiteral("bench_client"), {QStringLiteral("--sso-token=") + token}, fill);
    return env;
}

StartAndMemory startAndMemory(Children& children, devserver::DevServer& server,
                              const BenchFixture& fixture, int runs, bool browseToo) {
    QTemporaryDir data;
    const QHash<QString, QString> env = signedInClient(children, server, data);

    QHash<QString, QString> start = env;
    start.insert(QStringLiteral("KORVI_BENCH_MODE"), QStringLiteral("start"));
    start.insert(QStringLiteral("KORVI_BENCH_BASE_URL"), kUnreachable);
    QList<double> clientMs, floorMs, clientKiB, floorKiB, clientLibs, floorLibs;
    for (int r = 0; r <= runs; ++r) {  // the first round warms the file cache
        const ChildRun f = children.run(QStringLiteral("floor_list"), {}, {});
        const ChildRun c = children.run(QStringLiteral("bench_client"), {}, start);
        if (r == 0 || !f.events.contains(QStringLiteral("first-frame")) ||
            !c.events.contains(QStringLiteral("first-frame")))
            continue;
        floorMs << (f.events.value(QStringLiteral("first-frame")) - f.startedNs) / 1e6;
        clientMs << (c.events.value(QStringLiteral("first-frame")) - c.startedNs) / 1e6;
        floorKiB << f.events.value(QStringLiteral("rss-first-frame"));
        clientKiB << c.events.value(QStringLiteral("rss-first-frame"));
        floorLibs << f.events.value(QStringLiteral("libs-first-frame"));
        clientLibs << c.events.value(QStringLiteral("libs-first-frame"));
    }
    StartAndMemory out;
    Figure& s = out.start;
    s = medianTimeFigure(QStringLiteral("start_to_cached_list"), clientMs, floorMs, 1.5, 400);
    s.note =
        QStringLiteral("median of %1; rss at first frame %2 MiB; %3 libraries mapped (floor %4)")
            .arg(clientMs.size())
            .arg(median(clientKiB) / 1024, 0, 'f', 0)
            .arg(median(clientLibs), 0, 'f', 0)
            .arg(median(floorLibs), 0, 'f', 0);

    if (!browseToo) return out;
    // Browse ten conversations with the server up, then take 20,000 messages over the hub.
    const int incoming = 20000;
    const QString lastConversation =
        fixture.directIds.at((incoming - 1) % fixture.directIds.size());
    const QString lastMessage = QStringLiteral("bench-browse-%1").arg(incoming - 1);
    QHash<QString, QString> browse = env;
    browse.insert(QStringLiteral("KORVI_BENCH_MODE"), QStringLiteral("browse"));
    browse.insert(QStringLiteral("KORVI_BENCH_BASE_URL"), server.url().toString());
    browse.insert(QStringLiteral("KORVI_BENCH_OPEN"), fixture.browseIds.join(u','));
    browse.insert(QStringLiteral("KORVI_BENCH_LAST_CONVERSATION"), lastConversation);
    browse.insert(QStringLiteral("KORVI_BENCH_LAST_MESSAGE"), lastMessage);
    const ChildRun b =
        children.run(QStringLiteral("bench_client"), {}, browse, [&](const QString& event, qint64) {
            if (event != u"rss-browsed") return;
            // The client connects its hub behind the cached list; events need it connected.
            bench::waitUntil([&] { return server.hubConnectionCount(fixture.lanId) > 0; });
            std::fprintf(stderr, "bench: pushing to %d hub connection(s)\n",
                         server.hubConnectionCount(fixture.lanId));
            for (int n = 0; n < incoming; ++n) {
                const QString conversation = fixture.directIds.at(n % fixture.directIds.size());
                const QJsonObject m = fixture.incoming(server, conversation,
                                                       QStringLiteral("bench-browse-%1").arg(n), n);
                server.pushEvent(fixture.lanId, QStringLiteral("ReceiveMessage"), QJsonArray{m});
            }
        });
    Figure& m = out.memory;
    m.name = QStringLiteral("rss_after_browse");
    m.unit = QStringLiteral("MiB");
    m.value = b.events.value(QStringLiteral("rss-browsed")) / 1024.0;
    m.floor = median(floorKiB) / 1024.0;
    m.ratio = m.floor > 0 ? m.value / m.floor : 0;
    const double after = b.events.value(QStringLiteral("rss-received")) / 1024.0;
    const double growth = m.value > 0 ? (after / m.value - 1) * 100 : 0;
    m.aim = QStringLiteral("< 150 MiB, growth < 10 %");
    m.met = b.ok && m.value > 0 && m.value < 150 && after > 0 && growth < 10;
    const bool partly = b.events.contains(QStringLiteral("received-partly"));
    m.note = !b.events.contains(QStringLiteral("rss-received"))
                 ? QStringLiteral("the client ended before the messages came")
             : partly ? QStringLiteral("stopped at %1 MiB after %2 of 20,000 messages (%3%4 %)")
                            .arg(after, 0, 'f', 1)
                            .arg(b.events.value(QStringLiteral("received-partly")))
                            .arg(growth >= 0 ? QStringLiteral("+") : QString())
                            .arg(growth, 0, 'f', 1)
                      : QStringLiteral("after 20,000 more: %1 MiB (%2%3 %)")
                            .arg(after, 0, 'f', 1)
                            .arg(growth >= 0 ? QStringLiteral("+") : QString())
                            .arg(growth, 0, 'f', 1);
    if (partly) m.met = false;

    // The growth's floor: the plain list taking as many changes of its rows.
    const ChildRun fi =
        children.run(QStringLiteral("floor_list"), {},
                     {{QStringLiteral("KORVI_BENCH_MODE"), QStringLiteral("intake")}});
    const double floorBefore = fi.events.value(QStringLiteral("rss-first-frame"));
    const double floorAfter = fi.events.value(QStringLiteral("rss-received"));
    Figure& g = out.growth;
    g.name = QStringLiteral("rss_growth_after_intake");
    g.unit = QStringLiteral("%");
    g.value = growth;
    g.floor = floorBefore > 0 && floorAfter > 0 ? (floorAfter / floorBefore - 1) * 100 : 0;
    // Growth is a difference: compared with the floor's, one point of growth is the least.
    g.ratio = std::max(g.value, 1.0) / std::max(g.floor, 1.0);
    g.aim = QStringLiteral("< 10 %");
    g.met = b.ok && !partly && after > 0 && growth < 10;
    g.note = QStringLiteral("%1 MiB to %2 MiB; the plain list %3 MiB to %4 MiB")
                 .arg(m.value, 0, 'f', 1)
                 .arg(after, 0, 'f', 1)
                 .arg(floorBefore / 1024, 0, 'f', 1)
                 .arg(floorAfter / 1024, 0, 'f', 1);
    return out;
}

// From the click on a conversation whose messages are cached to the first frame showing them.
Figure openChat(Children& children, devserver::DevServer& server, const BenchFixture& fixture,
                int runs) {
    QTemporaryDir data;
    const QHash<QString, QString> env = signedInClient(children, server, data);
    QHash<QString, QString> cache = env;
    cache.insert(QStringLiteral("KORVI_BENCH_MODE"), QStringLiteral("cache"));
    cache.insert(QStringLiteral("KORVI_BENCH_BASE_URL"), server.url().toString());
    cache.insert(QStringLiteral("KORVI_BENCH_OPEN"), fixture.browseIds.join(u','));
    children.run(QStringLiteral("bench_client"), {}, cache);

    // Profiling: KORVI_BENCH_OPEN_SETTLE_MS gives a slowed-down client (callgrind) the time the
    // settled start has in a plain run.
    const QString settle =
        qEnvironmentVariable("KORVI_BENCH_OPEN_SETTLE_MS", QStringLiteral("1500"));
    QList<double> ours, floor;
    for (int r = 0; r <= runs; ++r) {  // the first round warms the file cache
        QHash<QString, QString> open = env;
        open.insert(QStringLiteral("KORVI_BENCH_MODE"), QStringLiteral("open"));
        // Online, as people mostly are: the cached page shows before the server's answer.
        open.insert(QStringLiteral("KORVI_BENCH_BASE_URL"), server.url().toString());
        open.insert(QStringLiteral("KORVI_BENCH_SETTLE_MS"), settle);
        open.insert(QStringLiteral("KORVI_BENCH_OPEN_ID"),
                    fixture.browseIds.at(r % fixture.browseIds.size()));
        const ChildRun f =
            children.run(QStringLiteral("floor_list"), {},
                         {{QStringLiteral("KORVI_BENCH_MODE"), QStringLiteral("open")},
                          {QStringLiteral("KORVI_BENCH_SETTLE_MS"), settle}});
        const ChildRun c = children.run(QStringLiteral("bench_client"), {}, open);
        if (r == 0 || !f.events.contains(QStringLiteral("open-us")) ||
            !c.events.contains(QStringLiteral("open-us")))
            continue;
        floor << f.events.value(QStringLiteral("open-us")) / 1000.0;
        ours << c.events.value(QStringLiteral("open-us")) / 1000.0;
    }
    Figure f = medianTimeFigure(QStringLiteral("open_chat"), ours, floor, 2, 100);
    f.note = QStringLiteral("median of %1; %2 cached messages a conversation")
                 .arg(ours.size())
                 .arg(BenchFixture::kBrowsedMessages);
    return f;
}

// Takes one run of each mode, without a warm-up or a median: the percentiles are already formed
// over the many frames of a run.
Figure scrollFrames(Children& children) {
    const ChildRun floor =
        children.run(QStringLiteral("bench_scroll"), {},
                     {{QStringLiteral("KORVI_BENCH_MODE"), QStringLiteral("floor")}});
    const ChildRun ours =
        children.run(QStringLiteral("bench_scroll"), {},
                     {{QStringLiteral("KORVI_BENCH_MODE"), QStringLiteral("bubbles")}});
    Figure f;
    f.name = QStringLiteral("scroll_frames");
    f.unit = QStringLiteral("ms p99");
    f.value = ours.events.value(QStringLiteral("frame-p99-us")) / 1000.0;
    f.floor = floor.events.value(QStringLiteral("frame-p99-us")) / 1000.0;
    f.ratio = f.floor > 0 ? f.value / f.floor : 0;
    f.aim = QStringLiteral("p99 ratio <= 1.5");
    // Both runs must have succeeded, since missing events read as 0 and a ratio of 0 would
    // otherwise pass the limit.
    f.met = ours.ok && floor.ok && f.ratio <= 1.5;
    f.note = QStringLiteral("p50 %1 ms vs %2 ms; %3 frames")
                 .arg(ours.events.value(QStringLiteral("frame-p50-us")) / 1000.0, 0, 'f', 1)
                 .arg(floor.events.value(QStringLiteral("frame-p50-us")) / 1000.0, 0, 'f', 1)
                 .arg(ours.events.value(QStringLiteral("frames")));
    return f;
}

// Fewer decimals for larger values: 1234.6 prints as 1235, 42.37 as 42.4 and 0.5 as 0.500.
// Negative values, possible for the memory growth, fall through to three decimals.
QString number(double v) {
    if (v >= 1000) return QString::number(v, 'f', 0);
    if (v >= 10) return QString::number(v, 'f', 1);
    return QString::number(v, 'f', 3);
}

void print(const QList<Figure>& figures) {
    std::printf("\n| figure | value | floor | ratio (lower is better) | aim | met | note |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Figure& f : figures) {
        std::printf("| %s | %s %s | %s %s | %.2f | %s | %s | %s |\n", qPrintable(f.name),
                    qPrintable(number(f.value)), qPrintable(f.unit), qPrintable(number(f.floor)),
                    qPrintable(f.unit), f.ratio, qPrintable(f.aim), f.met ? "yes" : "no",
                    qPrintable(f.note));
    }
    std::printf("\n");
    for (const Figure& f : figures) {
        // The fields of a BENCH line are separated by spaces, so a unit such as "ms p99" becomes
        // "ms_p99" to remain one field. The table above keeps the unit as it is.
        QString unit = f.unit;
        unit.replace(u' ', u'_');
        std::printf("BENCH %s %s %s floor=%s ratio=%.2f\n", qPrintable(f.name),
                    qPrintable(number(f.value)), qPrintable(unit), qPrintable(number(f.floor)),
                    f.ratio);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    int runs = 5;
    QStringList only;
    QString logs = QDir::temp().filePath(QStringLiteral("korvi-bench-logs"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == u"--runs") runs = args.at(i + 1).toInt();
        if (args.at(i) == u"--logs") logs = args.at(i + 1);
        if (args.at(i) == u"--only") only = args.at(i + 1).split(u',');
    }
    QDir().mkpath(logs);

    devserver::DevServerOptions options;
    options.seed = QStringLiteral("demo");
    options.accessTokenSeconds = 24 * 3600;
    devserver::DevServer server(options);
    if (!server.start()) qFatal("bench: the development server did not start");
    std::printf("bench: preparing data\n");
    std::fflush(stdout);
    const BenchFixture fixture = BenchFixture::build(server);
    Children children(QCoreApplication::applicationDirPath(), logs);

    // --only a,b runs some figures (profiling one of them); all by default.
    auto wanted = [&](const char* name) {
        return only.isEmpty() || only.contains(QString::fromLatin1(name));
    };
    QList<Figure> figures;
    auto step = [](const char* name) {
        std::printf("bench: %s\n", name);
        std::fflush(stdout);
    };
    if (wanted("start_to_cached_list") || wanted("rss_after_browse")) {
        step("start_to_cached_list, rss_after_browse");
        const bool browse = wanted("rss_after_browse");
        const StartAndMemory sm = startAndMemory(children, server, fixture, runs, browse);
        figures << sm.start;
        if (browse) figures << sm.memory << sm.growth;
    }
    if (wanted("open_chat")) {
        step("open_chat");
        figures << openChat(children, server, fixture, runs);
    }
    if (wanted("hub_intake")) {
        step("hub_intake");
        figures << hubIntake(server, fixture);
    }
    if (wanted("cache_write")) {
        step("cache_write");
        figures << cacheWrite(fixture);
    }
    if (wanted("list_search")) {
        step("list_search");
        figures << listSearch(server);
    }
    if (wanted("global_search")) {
        step("global_search");
        figures << globalSearch();
    }
    if (wanted("scroll_frames")) {
        step("scroll_frames");
        figures << scrollFrames(children);
    }
    print(figures);
    return 0;
}
