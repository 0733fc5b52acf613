#include "utils/file_kind.h"

#include <QStringList>

bool isVideoFile(const QString& fileName, const QString& contentType) {
    static const QStringList kVideoExtensions{
        QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("webm"),
        QStringLiteral("3gp"), QStringLiteral("mkv"), QStringLiteral("avi")};
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    return contentType.toLower().startsWith(QLatin1String("video/")) ||
           kVideoExtensions.contains(extension);
}
