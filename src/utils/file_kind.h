#pragma once

#include <QString>

// A video by its content type or its file name's extension, as the attachment viewer plays it.
bool isVideoFile(const QString& fileName, const QString& contentType);
