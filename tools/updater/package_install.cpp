#include "package_install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "zip_reader.h"

namespace {

InstallResult failed(const QString& why) {
    return InstallResult{false, why};
}

// A hidden folder beside the installation, on the same file system so that moves are renames.
QString besideInstall(const QDir& install, const QString& role) {
    return QDir::cleanPath(install.absolutePath() + QStringLiteral("/../.") + install.dirName() +
                           QStringLiteral("-update-") + role);
}

struct Move {
    QString target;
    QString backup;  // empty when the target did not exist
};

// Puts the installation back as it was before the first move.
void rollBack(const QList<Move>& done) {
    for (auto it = done.crbegin(); it != done.crend(); ++it) {
        QFile::remove(it->target);
        if (!it->backup.isEmpty()) QFile::rename(it->backup, it->target);
    }
}

QFileDevice::Permissions permissionsOf(quint32 unixMode) {
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ReadUser | QFileDevice::WriteUser;
    if (unixMode & 0100) p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (unixMode & 0040) p |= QFileDevice::ReadGroup;
    if (unixMode & 0010) p |= QFileDevice::ExeGroup;
    if (unixMode & 0004) p |= QFileDevice::ReadOther;
    if (unixMode & 0001) p |= QFileDevice::ExeOther;
    return p;
}

}  // namespace

bool isSafeEntryName(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(u':'))
        return false;
    QString path = name;
    if (path.endsWith(u'/')) path.chop(1);
    if (path.isEmpty()) return false;
    for (const QString& segment : path.split(u'/')) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
        for (QChar c : segment)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    }
    return true;
}

InstallResult installPackage(const QString& zipPath, const QString& installFolder) {
    const QDir install(installFolder);
    if (!install.exists()) return failed(QStringLiteral("no installation folder"));
    ZipReader zip(zipPath);
    if (!zip.open()) return failed(zip.error());
    for (const ZipEntry& entry : zip.entries()) {
        if (!isSafeEntryName(entry.name))
            return failed(QStringLiteral("refused entry ") + entry.name);
        if (entry.isSymlink()) return failed(QStringLiteral("refused link ") + entry.name);
    }

    QDir staging(besideInstall(install, QStringLiteral("staging")));
    staging.removeRecursively();
    if (!QDir().mkpath(staging.path())) return failed(QStringLiteral("cannot create staging"));
    QStringList files;
    for (const ZipEntry& entry : zip.entries()) {
        const QString target = staging.filePath(entry.name);
        if (entry.isDirectory()) {
            QDir().mkpath(target);
            continue;
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!zip.extract(entry, target)) {
            staging.removeRecursively();
            return failed(zip.error());
        }
        if (entry.unixMode != 0) QFile::setPermissions(target, permissionsOf(entry.unixMode));
        files.append(entry.name);
    }
    if (files.isEmpty()) {
        staging.removeRecursively();
        return failed(QStringLiteral("empty package"));
    }

    QDir backup(besideInstall(install, QStringLiteral("backup")));
    backup.removeRecursively();
    QList<Move> done;
    for (const QString& name : files) {
        Move move{install.filePath(name), {}};
        QDir().mkpath(QFileInfo(move.target).absolutePath());
        if (QFileInfo::exists(move.target)) {
            move.backup = backup.filePath(name);
            QDir().mkpath(QFileInfo(move.backup).absolutePath());
            if (!QFile::rename(move.target, move.backup)) {
                rollBack(done);
                staging.removeRecursively();
                return failed(QStringLiteral("cannot move aside ") + name);
            }
        }
        if (!QFile::rename(staging.filePath(name), move.target)) {
            if (!move.backup.isEmpty()) QFile::rename(move.backup, move.target);
            rollBack(done);
            staging.removeRecursively();
            return failed(QStringLiteral("cannot move in ") + name);
        }
        done.append(move);
    }
    staging.removeRecursively();
    backup.removeRecursively();
    return InstallResult{true, {}};
}
