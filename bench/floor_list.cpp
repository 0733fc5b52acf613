// The floor of the start and memory figures: the least a Qt Quick program does to show 500 rows
// with the client's fonts. Reports like bench_client (first-frame, rss-first-frame). With
// KORVI_BENCH_MODE=intake it then takes 20,000 "new last message" changes as the client does
// (the row changes its text and moves to the top, 200 a turn) and reports rss-received. With
// KORVI_BENCH_MODE=open, the floor of opening a chat: after the start has settled, a click shows
// a plain list of 200 text rows beside them (open-us: from the click to its first frame).
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include "bench_probe.h"
#include "frame_stages.h"

namespace {
const char* kQml = R"(
import QtQuick
Window {
    width: 1280; height: 800; visible: true
    ListView {
        objectName: "rows"
        anchors.fill: parent
        // The start floor shows plain rows; the intake floor keeps its texts in a model.
        model: intakeMode ? rows : 500
        delegate: Item {
            width: ListView.view.width; height: 64
            Column {
                x: 16; anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: intakeMode ? model.name : "Hội thoại số " + index
                    font.pixelSize: 14; font.weight: Font.DemiBold
                }
                Text {
                    text: intakeMode ? model.last : "Tin nhắn cuối cùng của cuộc trò chuyện"
                    font.pixelSize: 13; color: "#666"
                }
            }
        }
    }
    ListModel { id: rows }
    Component.onCompleted: {
        if (!intakeMode) return
        for (let i = 0; i < 500; ++i)
            rows.append({name: "Hội thoại số " + i, last: "Tin nhắn cuối cùng của cuộc trò chuyện"})
    }
    property int taken: 0
    function take(count) {
        for (let n = 0; n < count && taken < 20000; ++n, ++taken) {
            const i = taken % 500
            const from = rows.count - 1 - (i % rows.count)
            rows.setProperty(from, "last", "Tin nhắn số " + taken + ": chiều nay họp lúc 3 giờ")
            rows.move(from, 0, 1)
        }
        return taken < 20000
    }
    Item {
        anchors.fill: parent
        TapHandler { onTapped: chat.active = true }
    }
    Loader {
        id: chat
        active: false
        x: 360; width: parent.width - 360; height: parent.height
        sourceComponent: ListView {
            objectName: "chatRows"
            verticalLayoutDirection: ListView.BottomToTop
            spacing: 6
            model: 200
            delegate: Text {
                required property int index
                width: ListView.view.width; padding: 8; wrapMode: Text.Wrap
                text: "Tin nhắn số " + index + ": chào anh, em gửi lại bản kế hoạch tuần này nhé."
                font.pixelSize: 14
            }
        }
    }
}
)";
}

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP")) qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    const QDir fonts(QStringLiteral(KORVI_BENCH_FONT_DIR));
    for (const QString& file : fonts.entryList({QStringLiteral("*.ttf")}))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    QFont font(QStringList{QStringLiteral("Be Vietnam Pro"), QStringLiteral("Noto Color Emoji")});
    font.setPixelSize(14);
    QGuiApplication::setFont(font);

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("intakeMode"),
                                             qEnvironmentVariable("KORVI_BENCH_MODE") == u"intake");
    engine.loadData(QByteArray(kQml));
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    auto* rows = window->findChild<QQuickItem*>(QStringLiteral("rows"));
    const bool open = qEnvironmentVariable("KORVI_BENCH_MODE") == u"open";
    bool seen = false;
    qint64 clickedNs = 0;
    bench_probe::traceFrameStages(window, clickedNs);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (clickedNs) {
            auto* chat = window->findChild<QQuickItem*>(QStringLiteral("chatRows"));
            if (!chat || chat->property("count").toInt() < 200) return;
            bench_probe::say("open-us", (bench_probe::monotonicNs() - clickedNs) / 1000);
            bench_probe::mark("open-chat");
            clickedNs = 0;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
        if (seen || rows->property("count").toInt() < 500) return;
        seen = true;
        bench_probe::say("first-frame", bench_probe::monotonicNs());
        bench_probe::mark("start");
        bench_probe::say("rss-first-frame", bench_probe::residentKiB());
        bench_probe::say("libs-first-frame", bench_probe::sharedLibraries());
        if (qEnvironmentVariable("KORVI_BENCH_MODE") == u"intake") {
            auto* turn = new QTimer(qApp);
            QObject::connect(turn, &QTimer::timeout, window, [window, turn] {
                QVariant more;
                if (!QMetaObject::invokeMethod(window, "take", Q_RETURN_ARG(QVariant, more),
                                               Q_ARG(QVariant, 200)))
                    qFatal("floor_list: the list does not take changes");
                if (more.toBool()) return;
                turn->stop();
                QTimer::singleShot(1500, qApp, [] {
                    bench_probe::say("rss-received", bench_probe::residentKiB());
                    QCoreApplication::quit();
                });
            });
            turn->start(0);
            return;
        }
        if (!open) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
        QTimer::singleShot(qEnvironmentVariableIntValue("KORVI_BENCH_SETTLE_MS"), qApp, [&] {
            bench_probe::mark("before-click");
            clickedNs = bench_probe::monotonicNs();
            QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() / 2, 100));
            bench_probe::traceStage("clicked", clickedNs);
        });
    });
    QTimer::singleShot(120000, qApp, [] { QCoreApplication::exit(3); });
    return QGuiApplication::exec();
}
