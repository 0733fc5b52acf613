// A stand-in for the client in an installation folder: it appends "started <version>" to the
// report file named by KORVI_UPDATE_REPORT, where the version is the installation's own
// (version.txt beside it). On its first start only, it checks the update server at
// KORVI_UPDATE_SERVER and installs what is offered through the real download, verification and
// hand-over; a failure is reported as "failed <text>".
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include "platform/desktop_updater.h"
#include "services/update_service.h"
#include "viewmodels/update_vm.h"

namespace {

void report(const QString& line) {
    QFile f(qEnvironmentVariable("KORVI_UPDATE_REPORT"));
    if (f.open(QIODevice::Append)) f.write(line.toUtf8() + '\n');
}

QCoro::Task<void> run(UpdateVM& vm) {
    const std::optional<AppVersion> version = co_await vm.checkForUpdate();
    if (!version) {
        report(QStringLiteral("failed no update ") + vm.errorMessage());
        QCoreApplication::exit(1);
        co_return;
    }
    if (!co_await vm.downloadAndInstall(*version)) {
        report(QStringLiteral("failed ") + vm.errorMessage());
        QCoreApplication::exit(1);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QDir install(QCoreApplication::applicationDirPath());
    QFile marker(install.filePath(DesktopUpdater::kMarkerName));
    if (!marker.open(QIODevice::ReadOnly)) return 2;
    const QString tag = QString::fromUtf8(marker.readAll()).trimmed();
    const bool firstStart = !QFile::exists(qEnvironmentVariable("KORVI_UPDATE_REPORT"));
    report(QStringLiteral("started ") + tag);
    if (!firstStart) return 0;

    const int ownCode = tag.section(u'+', 1).toInt();
    const QString temp = qEnvironmentVariable("KORVI_UPDATE_TEMP");
    UpdateService service(QUrl(qEnvironmentVariable("KORVI_UPDATE_SERVER")), ownCode,
                          UpdateFiles::folderIn(temp), true);
    DesktopUpdater::Setup setup = DesktopUpdater::currentProcess(UpdateFiles::folderIn(temp));
    DesktopUpdater updater(setup);
    UpdateVM vm(service, updater);
    QTimer::singleShot(0, &app, [&vm] { run(vm); });
    return app.exec();
}
