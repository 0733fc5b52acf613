// The real client (ClientApp, Main.qml) with file-backed stores in a given folder, reporting to
// the benchmark driver on standard output:
//   first-frame <ns>        the first frame swapped with the direct tab showing the wanted rows
//   rss-browsed <KiB>       after opening the conversations of KORVI_BENCH_OPEN one by one
//   rss-received <KiB>      after the message KORVI_BENCH_LAST_MESSAGE reached the list
//   open-us <us>            from the click on the row of KORVI_BENCH_OPEN_ID to the first frame
//                           that shows its messages
// Modes (KORVI_BENCH_MODE): "start" quits after the first frame; "fill" signs in with the token
// given on the command line, waits for the list and writes it to the cache; "browse" goes on
// after the first frame as above; "cache" opens the conversations of KORVI_BENCH_OPEN so that
// their messages and pictures are cached, then quits; "open" clicks one row after the start has
// settled.
#include <QGuiApplication>
#include <QPointer>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlApplicationEngine>
#include <QQmlDebuggingEnabler>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/client_app.h"
#include "bench_probe.h"
#include "file_secure_store.h"
#include "frame_stages.h"
#include "models/conversation_dto.h"
#include "platform/desktop_launch.h"
#include "platform/preferences.h"
#include "repositories/conversation_repository.h"
#include "repositories/message_repository.h"
#include "services/signalr_service.h"
#include "viewmodels/conversation_list_model.h"
#include "viewmodels/selected_conversation_vm.h"

Q_IMPORT_QML_PLUGIN(KorviChatPlugin)

namespace {

struct TypeTrace : QQmlAbstractUrlInterceptor {
    QUrl intercept(const QUrl& url, DataType type) override {
        if (type == QmlFile) std::fprintf(stderr, "type %s\n", qPrintable(url.fileName()));
        return url;
    }
};

QQuickItem* findItem(ClientApp& client, const QString& name) {
    for (QObject* root : client.engine()->rootObjects()) {
        if (auto* item = root->findChild<QQuickItem*>(name)) return item;
    }
    QQuickWindow* window = client.window();
    if (!window) return nullptr;
    QList<QQuickItem*> stack{window->contentItem()};
    while (!stack.isEmpty()) {
        QQuickItem* item = stack.takeLast();
        if (item->objectName() == name) return item;
        stack.append(item->childItems());
    }
    return nullptr;
}

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// Polls `done` on the event loop, then runs `next` once.
void when(std::function<bool()> done, std::function<void()> next, int intervalMs = 20) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, done = std::move(done), next = std::move(next)] {
                         if (!done()) return;
                         timer->stop();
                         timer->deleteLater();
                         next();
                     });
    timer->start();
}

void after(int ms, std::function<void()> next) {
    QTimer::singleShot(ms, qApp, std::move(next));
}

// KORVI_BENCH_TRACE_MEMORY: the memory at each step of a browse, to see what a conversation
// leaves behind once another is shown (resident, the allocator's bytes in use, live items).
void traceMemory(ClientApp& client, const QString& step) {
    if (!qEnvironmentVariableIsSet("KORVI_BENCH_TRACE_MEMORY")) return;
    long long inUse = -1;
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    inUse = (long long)(info.uordblks + info.hblkhd);
#endif
    int items = 0;
    QQuickWindow* window = client.window();
    QList<QQuickItem*> stack;
    if (window) stack << window->contentItem();
    while (!stack.isEmpty()) {
        ++items;
        stack.append(stack.takeLast()->childItems());
    }
    std::fprintf(stderr, "memory %s: rss %lld KiB, allocated %lld KiB, items %d\n",
                 qPrintable(step), (long long)bench_probe::residentKiB(), inUse / 1024, items);
#if defined(__GLIBC__)
    // Each arena's use (=2: with the allocator's own report per arena).
    if (qEnvironmentVariableIntValue("KORVI_BENCH_TRACE_MEMORY") == 2) malloc_info(0, stderr);
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
    // Frames are swapped on the user-interface thread, where the rows can be read safely.
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP")) qputenv("QSG_RENDER_LOOP", "basic");
    // Profiling: lets qmlprofiler attach (it passes -qmljsdebugger).
    if (qEnvironmentVariableIsSet("KORVI_BENCH_QML_DEBUG"))
        QQmlDebuggingEnabler::enableDebugging(true);
    ClientApp::prepareProcess();
    QGuiApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const QString mode = qEnvironmentVariable("KORVI_BENCH_MODE", QStringLiteral("start"));
    const QString folder = qEnvironmentVariable("KORVI_BENCH_DATA");
    const int wantedRows = envInt("KORVI_BENCH_ROWS", 500);
    if (folder.isEmpty()) {
        qCritical("KORVI_BENCH_DATA names the client's data folder");
        return 2;
    }

    // A single-instance name of its own, so that a developer's running client is not asked.
    qputenv("USERNAME", "korvi-bench-" + QByteArray::number(QCoreApplication::applicationPid()));
    if (DesktopLaunch::init(arguments) == DesktopLaunch::Outcome::Forwarded) return 2;

    ClientAppOptions options{ClientApp::buildConfig(), false};
    options.config.baseUrl = QUrl(qEnvironmentVariable("KORVI_BENCH_BASE_URL"));
    options.config.allowPlainHttpToLoopback = true;
    options.config.dataFolder = folder;
    // KORVI_BENCH_TRACE_TYPES lists the QML files the engine reads, to see what a screen costs.
    if (qEnvironmentVariableIsSet("KORVI_BENCH_TRACE_TYPES")) {
        options.beforeLoad = [](QQmlApplicationEngine& engine) {
            engine.addUrlInterceptor(new TypeTrace);
        };
    }
    options.makeSecureStore = [folder] {
        return std::make_unique<FileSecureStore>(folder + QStringLiteral("/secrets.json"));
    };
    options.makePreferences = [folder] {
        return std::make_unique<SettingsPreferences>(folder + QStringLiteral("/preferences.ini"));
    };
    ClientApp client(std::move(options));
    if (!client.start()) return 1;
    QQuickWindow* window = client.window();

    QPointer<QQuickItem> rows;
    auto listShown = [&]() -> bool {
        if (!rows) rows = findItem(client, QStringLiteral("directRows"));
        if (!rows) return false;
        auto* view = rows->property("view").value<QQuickItem*>();
        return view && view->property("count").toInt() >= wantedRows && view->isVisible();
    };

    // Opens the conversations one by one, each until its rows and pictures are in; then `done`.
    auto openEach = [&](const QStringList& open, std::function<void()> done) {
        auto* selected = client.context()->viewModels()->acquire<SelectedConversationVM>({});
        auto step = std::make_shared<std::function<void(int)>>();
        *step = [&client, open, selected, step, done](int i) {
            traceMemory(client, QStringLiteral("after %1 opened").arg(i));
            if (i == open.size()) {
                done();
                return;
            }
            selected->set(open.at(i));
            when(
                [&client] {
                    QQuickItem* messages = findItem(client, QStringLiteral("chatMessages"));
                    return messages && messages->property("count").toInt() > 0;
                },
                // Pictures come in after the rows.
                [step, i] { after(800, [step, i] { (*step)(i + 1); }); }, 50);
        };
        (*step)(0);
    };
    const QStringList toOpen =
        qEnvironmentVariable("KORVI_BENCH_OPEN").split(u',', Qt::SkipEmptyParts);

    auto receive = [&] {
        auto received = std::make_shared<int>(0);
        QObject::connect(client.context()->signalR(), &SignalRService::messageReceived, qApp,
                         [received] { ++*received; });
        bench_probe::say("rss-browsed", bench_probe::residentKiB());
        const QString conversation = qEnvironmentVariable("KORVI_BENCH_LAST_CONVERSATION");
        const QString last = qEnvironmentVariable("KORVI_BENCH_LAST_MESSAGE");
        // A client that cannot keep up is stopped before it takes the machine's memory or the
        // run's time; the figure then says how far it got.
        const qint64 ceilingKiB = envInt("KORVI_BENCH_RSS_CEILING_MIB", 2048) * 1024LL;
        const qint64 deadline =
            bench_probe::monotonicNs() + envInt("KORVI_BENCH_RECEIVE_MS", 180000) * 1000000LL;
        when(
            [&client, conversation, last, received, ceilingKiB, deadline] {
                ConversationListVM* list = client.context()->conversationList();
                const auto c = list ? list->find(conversation) : std::nullopt;
                if (c && c->lastMessage && c->lastMessage->id == last) return true;
                if (bench_probe::residentKiB() < ceilingKiB &&
                    bench_probe::monotonicNs() < deadline)
                    return false;
                bench_probe::say("received-partly", *received);
                return true;
            },
            [&client] {
                // The cache writes of the last burst land before the figure is taken.
                client.context()->messages()->flush().then([] {
                    after(1500, [] {
                        bench_probe::say("rss-received", bench_probe::residentKiB());
                        QCoreApplication::quit();
                    });
                });
            },
            50);
    };

    // The click on a conversation's row, then the first frame that shows its messages.
    qint64 clickedNs = 0;
    auto rowOf = [&](const QString& wanted) -> QQuickItem* {
        auto* view = rows ? rows->property("view").value<QQuickItem*>() : nullptr;
        for (int i = 0; view && i < view->property("count").toInt(); ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                      Q_ARG(int, i));
            if (!item) break;
            // Without a wanted conversation, the first row (runs by hand).
            // Rows show plain values; the conversation's id is the view model's.
            auto* model = view->property("model").value<QAbstractItemModel*>();
            if (wanted.isEmpty() ||
                (model && model->data(model->index(i, 0), ConversationListModel::IdRole) == wanted))
                return item;
        }
        return nullptr;
    };
    auto clickRow = [&] {
        const QString wanted = qEnvironmentVariable("KORVI_BENCH_OPEN_ID");
        // The click waits for the row to be on screen.
        when(
            [&, wanted] {
                QQuickItem* row = rowOf(wanted);
                return row && row->isVisible();
            },
            [&, wanted] {
                QQuickItem* row = rowOf(wanted);
                const QPoint at =
                    row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
                const qint64 rss = bench_probe::residentKiB();
                bench_probe::say("rss-before-click", rss);
                if (qEnvironmentVariableIsSet("KORVI_BENCH_FRAMES"))
                    std::fprintf(stderr, "rss before the click %lld KiB\n", (long long)rss);
                bench_probe::mark("before-click");
                clickedNs = bench_probe::monotonicNs();
                QTest::mouseClick(window, Qt::LeftButton, {}, at);
                bench_probe::traceStage("clicked", clickedNs);
                after(30000, [&clickedNs] {
                    if (!clickedNs) return;
                    qCritical("bench client: the chat did not show");
                    QCoreApplication::exit(5);
                });
            },
            5);
    };
    auto chatShown = [&] {
        QQuickItem* list = findItem(client, QStringLiteral("chatMessages"));
        if (!list || !list->isVisible() || list->property("count").toInt() == 0) return false;
        QQuickItem* newest = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, newest),
                                  Q_ARG(int, 0));
        return newest && newest->isVisible();
    };

    bool seen = false;
    // KORVI_BENCH_FRAMES traces the frames after the click: time, and whether the pane and its
    // rows were on screen.
    const bool traceFrames = qEnvironmentVariableIsSet("KORVI_BENCH_FRAMES");
    bench_probe::traceFrameStages(window, clickedNs);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (clickedNs && traceFrames) {
            QQuickItem* list = findItem(client, QStringLiteral("chatMessages"));
            std::fprintf(stderr, "frame +%.1f ms pane=%d rows=%d\n",
                         (bench_probe::monotonicNs() - clickedNs) / 1e6, list != nullptr,
                         list ? list->property("count").toInt() : -1);
        }
        if (clickedNs && chatShown()) {
            bench_probe::say("open-us", (bench_probe::monotonicNs() - clickedNs) / 1000);
            bench_probe::mark("open-chat");
            clickedNs = 0;
            // Traced runs also tell the memory once what follows an open has settled.
            if (traceFrames) {
                after(2500, [] {
                    std::fprintf(stderr, "rss after the open %lld KiB\n",
                                 (long long)bench_probe::residentKiB());
                    QCoreApplication::quit();
                });
                return;
            }
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
        if (seen || !listShown()) return;
        seen = true;
        bench_probe::say("first-frame", bench_probe::monotonicNs());
        bench_probe::mark("start");
        bench_probe::say("rss-first-frame", bench_probe::residentKiB());
        bench_probe::say("libs-first-frame", bench_probe::sharedLibraries());
        if (mode == u"start") {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        } else if (mode == u"fill") {
            // The list and its last messages go to the cache before the process ends.
            after(1500, [&client] {
                client.context()->conversations()->flush();
                client.context()->messages()->flush();
                after(1000, [] { QCoreApplication::quit(); });
            });
        } else if (mode == u"cache") {
            QTimer::singleShot(0, qApp, [&] {
                openEach(toOpen, [&client] {
                    client.context()->messages()->flush();
                    after(1000, [] { QCoreApplication::quit(); });
                });
            });
        } else if (mode == u"open") {
            // What the start left to do (avatars, the hub's attempts) settles first.
            after(envInt("KORVI_BENCH_SETTLE_MS", 1500), clickRow);
        } else {
            QTimer::singleShot(0, qApp, [&] { openEach(toOpen, receive); });
        }
    });
    const int limitMs = envInt("KORVI_BENCH_LIMIT_MS", 600000);
    QTimer::singleShot(limitMs, qApp, [] {
        qCritical("bench client: gave up waiting");
        QCoreApplication::exit(3);
    });
    return QGuiApplication::exec();
}
