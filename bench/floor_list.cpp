// The floor of the start and memory figures: the least a Qt Quick program does to show 500 rows
// with the client's fonts. Reports like bench_client (first-frame, rss-first-frame).
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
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
    bool seen = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (seen || rows->property("count").toInt() < 500) return;
        seen = true;
        bench_probe::say("first-frame", bench_probe::monotonicNs());
        bench_probe::say("rss-first-frame", bench_probe::residentKiB());
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    return QGuiApplication::exec();
}
