#pragma once

#include <QDateTime>
#include <QList>

#include "services/upload_source.h"

class QMimeData;

// The files a paste offers to a pending-files tray, in the clipboard's order:
// - copied files (folders and unreadable paths skipped). They win over the clipboard's text,
//   which file managers fill with the same paths;
// - otherwise, when the clipboard holds text, nothing: the text field pastes the text itself;
// - otherwise a copied picture, as one PNG named UploadSource::pastedName("png") at `now`.
QList<UploadSource> readClipboardFiles(const QMimeData* data, const QDateTime& now);
// The same for the system clipboard, now.
QList<UploadSource> readClipboardFiles();
