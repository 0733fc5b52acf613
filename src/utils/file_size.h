#pragma once

#include <QString>

// The one size text shown everywhere: "0 B", "1023 B", "2 KB", "1.5 MB" (factor 1024, up to TB).
QString formatFileSize(qint64 bytes);
