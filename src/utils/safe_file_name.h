#pragma once

#include <QString>

// A file name from the server or a sender made fit to touch the disk: one path component
// without separators, control or direction-override characters, not "." or "..", not a
// reserved device name, without trailing dots or spaces, at most 200 UTF-8 bytes (the extension
// kept). Letters of any script stay as they are. `fallback` replaces a name left empty.
QString safeFileName(const QString& name, const QString& fallback = QStringLiteral("file"));

// True when `path`, once "." and ".." are resolved, lies strictly inside `folder`.
bool isInsideFolder(const QString& folder, const QString& path);
