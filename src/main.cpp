#include <QApplication>
#include <QtQml/QQmlExtensionPlugin>

#include "app/client_app.h"
#include "platform/desktop_launch.h"
#include "platform/developer_log.h"
#include "services/temp_cleaner.h"
#include "services/temp_files.h"

Q_IMPORT_QML_PLUGIN(KorviChatPlugin)

int main(int argc, char* argv[]) {
    DeveloperLog::install();
    ClientApp::prepareProcess();
    // A widgets application, for the tray icon.
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    // A later start hands its arguments to the running client and ends before any window.
    if (DesktopLaunch::init(arguments) == DesktopLaunch::Outcome::Forwarded) return 0;

    ClientApp client({ClientApp::buildConfig(), false});
    if (!client.start()) return 1;
    // Trimmed in the background: the first screen never waits for it.
    const TempCleaner cleaner(appTempDirectory());
    cleaner.run();
    return QApplication::exec();
}
