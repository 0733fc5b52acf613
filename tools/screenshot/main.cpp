// Renders the client's window offscreen to a PNG, after it reaches a route.
//   korvi-screenshot --out shot.png [--route /login] [--eval "AppToast.show('…')"]
//                    [--size 1200x760] [--settle-ms 400] [--timeout-ms 10000] [--text-scale 2]
//   korvi-screenshot --route /chat --conversation "Minh"   the single-pane chat page of the
//                    conversation with this id, or the first whose name matches
//   korvi-screenshot --gallery <folder>   every shared element and message bubble, one PNG each
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>
#include <cstdio>

#include "app/client_app.h"
#include "app/places.h"
#include "gallery.h"
#include "platform/desktop_launch.h"

// Refers to the statically linked QML module's plugin so that the linker keeps it and its types
// get registered.
Q_IMPORT_QML_PLUGIN(KorviChatPlugin)

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ClientApp::prepareProcess();
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {"out", "PNG file to write.", "file"},
        {"route", "Wait until this route is on top.", "name"},
        {"eval", "JavaScript run in the window's context once the route is reached.", "js"},
        {"size", "Window size, WIDTHxHEIGHT.", "size", "1200x760"},
        {"settle-ms", "Wait this long after the route (animations).", "ms", "500"},
        {"timeout-ms", "Give up after this long.", "ms", "15000"},
        {"gallery", "Render the element gallery into this folder.", "folder"},
        {"server", "Chat server base URL (a development server on loopback).", "url"},
        {"sso-token", "Sign in with this single sign-on token.", "token"},
        {"conversation",
         "With --route /chat: open the single-pane chat page of the conversation with this id, "
         "or of the first one whose name matches, once the home screen shows the list.",
         "id-or-name"},
        {"text-scale", "Draw as under a system text size this many times the usual (2 = 200 %).",
         "factor", "1"},
    });
    parser.process(app);
    // The system font as a desktop set to a larger text size would give it.
    if (const double scale = parser.value("text-scale").toDouble(); scale > 1.0) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(qRound(12 * scale));
        QGuiApplication::setFont(font);
    }
    if (parser.isSet("gallery")) return runGallery(parser.value("gallery"));
    if (!parser.isSet("out")) {
        std::fprintf(stderr, "--out is required\n");
        return 2;
    }

    ClientConfig config = ClientApp::buildConfig();
    if (parser.isSet("server")) {
        config.baseUrl = QUrl(parser.value("server"));
        config.allowPlainHttpToLoopback = true;
        // A development server also serves map tiles and a geocoder.
        Places::setServices(parser.value("server") + QStringLiteral("tiles/{z}/{x}/{y}.png"),
                            QUrl(parser.value("server") + QStringLiteral("geocoder/")));
    }
    if (parser.isSet("sso-token"))
        DesktopLaunch::init({QStringLiteral("--sso-token=") + parser.value("sso-token")});
    ClientApp client({config, true});
    if (!client.start() || !client.window()) return 1;
    QQuickWindow* window = client.window();
    const QStringList size = parser.value("size").split('x');
    if (size.size() == 2) window->resize(size[0].toInt(), size[1].toInt());

    const QString route = parser.value("route");
    const int settleMs = parser.value("settle-ms").toInt();
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 timeoutMs = parser.value("timeout-ms").toLongLong();
    int exitCode = 0;
    bool evaluated = false;
    bool chatAsked = false;
    // The single-pane page is opened by no screen of the desktop layout: the tool pushes it.
    const QString conversation = parser.value("conversation");
    const auto openChat = [&] {
        QQmlExpression expr(
            qmlContext(window), window,
            QStringLiteral(
                "(function(key) {"
                "  const l = AppContext.conversationList;"
                "  if (!l || l.isLoading) return false;"
                "  let c = l.conversation(key);"
                "  if (!c) c = l.quickMatches(key, 1)[0];"
                "  if (!c) return false;"
                "  return NavigatorKey.navigator.pushNamed('/chat', { conversation: c });"
                "})"));
        const QJSValue open = expr.evaluate().value<QJSValue>();
        return open.call({QJSValue(conversation)}).toBool();
    };

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QString current = window->property("currentRoute").toString();
        if (!conversation.isEmpty() && !chatAsked && current == QStringLiteral("/home"))
            chatAsked = openChat();
        if (!route.isEmpty() && current != route) {
            if (elapsed.elapsed() > timeoutMs) {
                std::fprintf(stderr, "route %s not reached (at %s)\n", qPrintable(route),
                             qPrintable(current));
                exitCode = 3;
                app.quit();
            }
            return;
        }
        poll.stop();
        if (!evaluated && parser.isSet("eval")) {
            evaluated = true;
            QQmlExpression expr(qmlContext(window), window, parser.value("eval"));
            expr.evaluate();
            if (expr.hasError()) std::fprintf(stderr, "%s\n", qPrintable(expr.error().toString()));
        }
        QTimer::singleShot(settleMs, [&] {
            const QImage image = window->grabWindow();
            const QFileInfo out(parser.value("out"));
            QDir().mkpath(out.absolutePath());
            if (image.isNull() || !image.save(out.absoluteFilePath())) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(out.absoluteFilePath()));
                exitCode = 4;
            }
            app.quit();
        });
    });
    poll.start(25);
    QGuiApplication::exec();
    return exitCode;
}
