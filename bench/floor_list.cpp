// The floor of the start and memory figures: the least a Qt Quick program does to show 500 rows
// with the client's fonts. Reports like bench_client (first-frame, rss-first-frame). With
// KORVI_BENCH_MODE=open, the floor of opening a chat: after the start has settled, a click shows
// a plain list of 200 text rows beside them (open-us: from the click to its first frame).
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include "bench_probe.h"

namespace {
const char* kQml = R"(
import QtQuick
Window {
    width: 1280; height: 800; visible: true
    ListView {
        objectName: "rows"
        anchors.fill: parent
        model: 500
        delegate: Item {
            width: ListView.view.width; height: 64
            Column {
                x: 16; anchors.verticalCenter: parent.verticalCenter
                Text { text: "Hội thoại số " + index; font.pixelSize: 14; font.weight: Font.DemiBold }
                Text { text: "Tin nhắn cuối cùng của cuộc trò chuyện"; font.pixelSize: 13; color: "#666" }
            }
        }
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
    engine.loadData(QByteArray(kQml));
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    auto* rows = window->findChild<QQuickItem*>(QStringLiteral("rows"));
    const bool open = qEnvironmentVariable("KORVI_BENCH_MODE") == u"open";
    bool seen = false;
    qint64 clickedNs = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (clickedNs) {
            auto* chat = window->findChild<QQuickItem*>(QStringLiteral("chatRows"));
            if (!chat || chat->property("count").toInt() < 200) return;
            bench_probe::say("open-us", (bench_probe::monotonicNs() - clickedNs) / 1000);
            clickedNs = 0;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
        if (seen || rows->property("count").toInt() < 500) return;
        seen = true;
        bench_probe::say("first-frame", bench_probe::monotonicNs());
        bench_probe::say("rss-first-frame", bench_probe::residentKiB());
        if (!open) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
        QTimer::singleShot(qEnvironmentVariableIntValue("KORVI_BENCH_SETTLE_MS"), qApp, [&] {
            clickedNs = bench_probe::monotonicNs();
            QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() / 2, 100));
        });
    });
    QTimer::singleShot(120000, qApp, [] { QCoreApplication::exit(3); });
    return QGuiApplication::exec();
}
