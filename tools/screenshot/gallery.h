#pragma once

#include <QString>

// Renders every shared element and every kind of message bubble from the fixtures to PNG files
// in outDir, offscreen and without network. Answers the process exit code.
int runGallery(const QString& outDir);
