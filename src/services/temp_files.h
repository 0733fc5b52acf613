#pragma once

#include <QString>

// The client's own temporary folder: the system's temporary folder + "KorviChat", created (with
// missing parents) on every call. Attachment downloads, voice recordings and update packages live
// below it.
QString appTempDirectory();

// Where update packages and the copied updater are downloaded: "updates" below the temporary
// folder, created on every call. TempCleaner trims it by the same age and size limits as the
// attachment cache, so a package left behind by an update never stays for ever.
QString updateDownloadDirectory();
