#include "services/temp_files.h"

#include <QDir>

QString appTempDirectory() {
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("KorviChat"));
    QDir().mkpath(folder);
    return folder;
}

QString updateDownloadDirectory() {
    const QString folder = QDir(appTempDirectory()).filePath(QStringLiteral("updates"));
    QDir().mkpath(folder);
    return folder;
}
