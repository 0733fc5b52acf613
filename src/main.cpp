#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

#include "app/client_app.h"
#include "platform/desktop_launch.h"
#include "platform/developer_log.h"

Q_IMPORT_QML_PLUGIN(KorviChatPlugin)

int main(int argc, char* argv[]) {
    DeveloperLog::install();
    ClientApp::prepareProcess();
    QGuiApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    // A later start hands its arguments to the running client and ends before any window.
    if (DesktopLaunch::init(arguments) == DesktopLaunch::Outcome::Forwarded) return 0;

    ClientApp client({ClientApp::buildConfig(), false});
    if (!client.start()) return 1;
    return QGuiApplication::exec();
}
