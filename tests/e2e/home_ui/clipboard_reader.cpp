// Prints the system clipboard's text, as another program pasting it would get it.
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // The owner answers the selection request through the event loop.
    QTimer::singleShot(0, &app, [] {
        const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
