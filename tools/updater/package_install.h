#pragma once

#include <QString>

// Unpacks an update package into an installation folder. Everything is unpacked and checked in
// a staging folder beside the installation first; only a package that unpacked completely is
// moved in, and a failed move puts every replaced file back. An entry that would land outside
// the installation (an absolute path, a drive, "..", a symbolic link) refuses the whole package.
struct InstallResult {
    bool ok = false;
    QString error;
};

// Whether an archive entry name stays inside the folder it is unpacked into.
bool isSafeEntryName(const QString& name);

InstallResult installPackage(const QString& zipPath, const QString& installFolder);
