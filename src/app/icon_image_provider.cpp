#include "app/icon_image_provider.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

IconImageProvider::IconImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage IconImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const QString name = id.section(QLatin1Char('/'), 0, 0);
    const QColor color(id.section(QLatin1Char('/'), 1));
    const QSize target = requestedSize.isValid() ? requestedSize : QSize(48, 48);
    if (size) *size = target;
    static const QRegularExpression safeName(QStringLiteral("^[a-z0-9_]+$"));
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!safeName.match(name).hasMatch()) return image;
    QFile file(QStringLiteral(":/KorviChat/assets/icons/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly)) return image;
    QSvgRenderer renderer(file.readAll());
    QPainter painter(&image);
    renderer.render(&painter);
    // Keep the shape, replace its colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color.isValid() ? color : QColor(Qt::black));
    return image;
}
