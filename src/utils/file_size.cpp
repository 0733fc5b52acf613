#include "file_size.h"

#include <array>

namespace {

QString formatted(double value, int unit) {
    return QString::number(value, 'f', unit < 2 ? 0 : 1);
}

}  // namespace

QString formatFileSize(qint64 bytes) {
    static constexpr std::array<const char*, 5> kUnits{"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    // Round before choosing the unit, so 1023.9 KB reads as 1 MB and never as 1024 KB.
    while (unit < int(kUnits.size()) - 1 && formatted(value, unit).toDouble() >= 1024) {
        value /= 1024;
        ++unit;
    }
    QString text = formatted(value, unit);
    if (text.endsWith(QLatin1String(".0"))) text.chop(2);
    return text + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}
