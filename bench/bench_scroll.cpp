// Frame times while scrolling steadily through 5,000 messages: the chat pane's rows
// (KORVI_BENCH_MODE=bubbles) or plain text rows (floor). Each swapped frame moves the list by
// four rows' worth, from the newest message back to the oldest in a bottom-to-top list; reports
// the 50th and 99th percentile frame time in microseconds.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlDebuggingEnabler>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringListModel>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>

#include "app/client_app.h"
#include "bench_probe.h"
#include "viewmodels/chat_messages_model.h"

Q_IMPORT_QML_PLUGIN(KorviChatPlugin)

namespace {
constexpr int kMessages = 5000;  // fewer with KORVI_BENCH_MESSAGES, for profiling
constexpr int kRowsPerFrame = 4;
constexpr int kWarmFrames = 10;

QList<MessageDto> history(const QString& me) {
    const QStringList lines{
        QStringLiteral("Chào anh, em gửi lại bản kế hoạch tuần này nhé."),
        QStringLiteral("Ok 👍"),
        QStringLiteral("Chiều nay 3 giờ họp ở phòng lớn, mọi người nhớ mang máy theo để demo "
                       "phần đồng bộ tin nhắn và phần tìm kiếm không dấu."),
        QStringLiteral("Đã nhận, cảm ơn chị!"),
        QStringLiteral("Bản build mới đã lên máy chủ thử nghiệm: https://build.korvi.vn/123"),
        QStringLiteral("Mình xem lại rồi, phần giao diện danh sách hội thoại cuộn mượt hơn hẳn, "
                       "nhưng ảnh đại diện vẫn tải hơi chậm khi mạng yếu. Ai đó kiểm tra giúp "
                       "phần bộ nhớ đệm ảnh được không?"),
    };
    QList<MessageDto> out;
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("KORVI_BENCH_MESSAGES", &ok);
    const QDateTime start = QDateTime::currentDateTime().addDays(-30);
    for (int i = 0; i < (ok ? count : kMessages); ++i) {
        MessageDto m;
        m.id = QStringLiteral("m%1").arg(i);
        m.conversationId = QStringLiteral("c1");
        const bool own = i % 3 == 0;
        m.senderId = own ? me : QStringLiteral("u2");
        m.senderName = own ? QStringLiteral("Trần Thị Lan") : QStringLiteral("Lê Văn Minh");
        m.content = lines.at(i % lines.size());
        m.sentAt = start.addSecs(i * 60);
        m.isEdited = i % 9 == 4;
        if (i % 11 == 6) m.reactions = {ReactionSummaryDto{QStringLiteral("👍"), 2, own}};
        if (i % 7 == 5) {
            m.replyToMessageId = QStringLiteral("m%1").arg(i - 1);
            m.replyToSenderName = QStringLiteral("Lê Văn Minh");
            m.replyToContent = lines.at((i - 1) % lines.size());
        }
        out.append(m);
    }
    return out;
}
}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP")) qputenv("QSG_RENDER_LOOP", "basic");
    // Profiling: lets qmlprofiler attach (it passes -qmljsdebugger).
    if (qEnvironmentVariableIsSet("KORVI_BENCH_QML_DEBUG"))
        QQmlDebuggingEnabler::enableDebugging(true);
    ClientApp::prepareProcess();
    QGuiApplication app(argc, argv);
    const bool floor = qEnvironmentVariable("KORVI_BENCH_MODE") == u"floor";
    const QString me = QStringLiteral("u1");
    const QList<MessageDto> messages = history(me);
    ChatMessagesModel model;
    model.setCurrentUserId(me);
    model.setRows(messages);
    QStringList texts;
    for (const MessageDto& m : messages) texts << m.content;
    QStringListModel textModel(texts);

    ClientAppOptions options{ClientApp::buildConfig(), true};
    // Nothing listens there: the rows never reach a server.
    options.config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9/"));
    options.config.allowPlainHttpToLoopback = true;
    options.rootUrl = QUrl(floor ? QStringLiteral("qrc:/bench/ScrollFloor.qml")
                                 : QStringLiteral("qrc:/bench/ScrollBubbles.qml"));
    options.beforeLoad = [&](QQmlApplicationEngine& engine) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.rootContext()->setContextProperty(QStringLiteral("benchMessages"), &model);
        engine.rootContext()->setContextProperty(QStringLiteral("benchTexts"), &textModel);
        engine.rootContext()->setContextProperty(QStringLiteral("benchUserId"), me);
    };
    ClientApp client(std::move(options));
    if (!client.start()) return 1;
    QQuickWindow* window = client.window();
    auto* list = window->findChild<QQuickItem*>(QStringLiteral("scrollList"));
    if (!list) return 1;

    QList<qint64> frames;
    qint64 last = 0;
    int frame = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 now = bench_probe::monotonicNs();
        if (frame == kWarmFrames) bench_probe::mark("warm-up");
        if (frame++ >= kWarmFrames && last) frames.append(now - last);
        last = now;
        const int count = list->property("count").toInt();
        const qreal contentHeight = list->property("contentHeight").toReal();
        if (list->property("atYBeginning").toBool() && frame > kWarmFrames) {
            std::sort(frames.begin(), frames.end());
            auto at = [&](double q) {
                return frames.at(qMin(frames.size() - 1, qsizetype(q * frames.size())));
            };
            bench_probe::mark("scroll");
            bench_probe::say("frames", frames.size());
            bench_probe::say("frame-p50-us", at(0.50) / 1000);
            bench_probe::say("frame-p99-us", at(0.99) / 1000);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
        if (count == 0 || frame < kWarmFrames) {
            window->update();
            return;
        }
        const qreal step = contentHeight / count * kRowsPerFrame;
        list->setProperty("contentY", list->property("contentY").toReal() - step);
        window->update();
    });
    QTimer::singleShot(180000, qApp, [] { QCoreApplication::exit(3); });
    return QGuiApplication::exec();
}
