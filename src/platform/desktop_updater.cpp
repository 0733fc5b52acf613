#include "platform/desktop_updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "services/update_service.h"
#include "utils/log_categories.h"

DesktopUpdater::DesktopUpdater(Setup setup) : m_setup(std::move(setup)) {}

DesktopUpdater::Setup DesktopUpdater::currentProcess(const QString& tempFolder) {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return Setup{exe.absolutePath(), exe.fileName(), tempFolder, QCoreApplication::applicationPid(),
                 [] { QCoreApplication::exit(0); }};
}

bool DesktopUpdater::isAvailable() const {
    const QDir folder(m_setup.installFolder);
    if (m_setup.installFolder.isEmpty() || folder.dirName().toLower() != kFolderName) return false;
    return QFileInfo(folder.filePath(kMarkerName)).isFile() &&
           QFileInfo(folder.filePath(kUpdaterName)).isFile();
}

bool DesktopUpdater::installAndRestart(const QString& package, const AppVersion& version) {
    const QDir install(m_setup.installFolder);
    // The updater must not run from the folder it replaces.
    QDir().mkpath(m_setup.tempFolder);
    const QString copy = QDir(m_setup.tempFolder).filePath(kUpdaterName);
    QFile::remove(copy);
    if (!QFile::copy(install.filePath(kUpdaterName), copy)) {
        qCWarning(lcUpdate) << "Cannot copy the updater";
        return false;
    }
    QFile(copy).setPermissions(QFile::permissions(copy) | QFileDevice::ExeOwner |
                               QFileDevice::ReadOwner);
    const QStringList arguments = {QStringLiteral("--pid"),     QString::number(m_setup.processId),
                                   QStringLiteral("--zip"),     package,
                                   QStringLiteral("--dir"),     install.absolutePath(),
                                   QStringLiteral("--exe"),     m_setup.executableName,
                                   QStringLiteral("--version"), version.tag(),
                                   QStringLiteral("--restart")};
    if (!QProcess::startDetached(copy, arguments, m_setup.tempFolder)) {
        qCWarning(lcUpdate) << "Cannot start the updater";
        return false;
    }
    if (m_setup.quit) m_setup.quit();
    return true;
}
