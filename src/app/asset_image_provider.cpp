#include "app/asset_image_provider.h"

#include <QImageReader>
#include <QRegularExpression>
#include <algorithm>

AssetImageProvider::AssetImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage AssetImageProvider::requestImage(const QString& id, QSize* size,
                                        const QSize& requestedSize) {
    static const QRegularExpression safeName(QStringLiteral("^[a-z0-9_]+\\.(png|jpg)$"));
    if (!safeName.match(id).hasMatch()) return {};
    // Read by the reader its name says: one left to guess would first ask every image plugin
    // of the system whether it reads the file.
    QImageReader reader(QStringLiteral(":/KorviChat/assets/") + id,
                        id.section(u'.', -1).toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QSize full = reader.size();
    if (size) *size = full;
    // As Qt Quick does for files: only made smaller, to fit the sides asked for, keeping the
    // picture's shape.
    double ratio = 1;
    if (requestedSize.width() > 0 && requestedSize.width() < full.width())
        ratio = double(requestedSize.width()) / full.width();
    if (requestedSize.height() > 0 && requestedSize.height() < full.height())
        ratio = std::min(ratio, double(requestedSize.height()) / full.height());
    if (ratio < 1 && full.isValid()) {
        const QSize scaled(qMax(1, qRound(full.width() * ratio)),
                           qMax(1, qRound(full.height() * ratio)));
        reader.setScaledSize(scaled);
    }
    return reader.read();
}
