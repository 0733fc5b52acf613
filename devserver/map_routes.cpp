// Offline stand-ins for the map services the client uses beside the chat server: raster tiles
// in the slippy-map layout and a Nominatim-style reverse geocoder. Both are public, like the
// real services.
#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <cmath>

#include "server_state.h"

namespace devserver {

namespace {

constexpr int kTileSize = 256;
constexpr int kMaxZoom = 19;
// Streets every this many world pixels at every zoom: the drawing stays seamless across tiles.
constexpr int kBlock = 160;

int whole(const QString& text, bool* ok) {
    return text.toInt(ok, 10);
}

// One tile of a made-up town: pale blocks, some parks and water, white streets between them.
QByteArray tilePng(int z, int x, int y) {
    QImage image(kTileSize, kTileSize, QImage::Format_RGB32);
    image.fill(QColor(0xF2, 0xEF, 0xE9));
    QPainter p(&image);
    const qint64 left = qint64(x) * kTileSize;
    const qint64 top = qint64(y) * kTileSize;
    const qint64 firstBlockX = left / kBlock;
    const qint64 firstBlockY = top / kBlock;
    for (qint64 by = firstBlockY; by * kBlock < top + kTileSize; ++by) {
        for (qint64 bx = firstBlockX; bx * kBlock < left + kTileSize; ++bx) {
            const quint64 h =
                quint64(bx * 73856093) ^ quint64(by * 19349663) ^ quint64(z * 83492791);
            QColor fill(0xE6, 0xE1, 0xD8);
            if (h % 7 == 0)
                fill = QColor(0xC8, 0xE6, 0xC0);
            else if (h % 11 == 0)
                fill = QColor(0xAA, 0xD3, 0xDF);
            p.fillRect(int(bx * kBlock - left) + 6, int(by * kBlock - top) + 6, kBlock - 12,
                       kBlock - 12, fill);
        }
    }
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 6));
    for (qint64 sx = firstBlockX * kBlock; sx < left + kTileSize + kBlock; sx += kBlock)
        p.drawLine(int(sx - left), 0, int(sx - left), kTileSize);
    for (qint64 sy = firstBlockY * kBlock; sy < top + kTileSize + kBlock; sy += kBlock)
        p.drawLine(0, int(sy - top), kTileSize, int(sy - top));
    p.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

double coordinate(const HttpRequest& request, const char* key, double limit) {
    bool ok = false;
    const double value = request.query.queryItemValue(QString::fromLatin1(key)).toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > limit)
        throw HttpError{400, QStringLiteral("Tham số %1 không hợp lệ").arg(QLatin1String(key))};
    return value;
}

// A Vietnamese display name in Nominatim's order, street to country, stable per point.
QString displayNameAt(double latitude, double longitude) {
    static const char* const streets[] = {"Đường Lê Lợi", "Đường Nguyễn Huệ", "Đường Pasteur",
                                          "Đường Hai Bà Trưng", "Đường Đồng Khởi"};
    const auto cellX = qint64(std::floor(longitude * 1000));
    const auto cellY = qint64(std::floor(latitude * 1000));
    const quint64 h = quint64(cellX * 2654435761LL) ^ quint64(cellY * 40503LL);
    return QStringLiteral("%1 %2, Phường Bến Nghé, Quận 1, Thành phố Hồ Chí Minh, 700000, Việt Nam")
        .arg(h % 200 + 1)
        .arg(QString::fromUtf8(streets[h % 5]));
}

}  // namespace

void registerMapRoutes(ServerState& state) {
    Router& r = state.router;
    r.get("tiles/{z}/{x}/{y}", Access::Public, [](const HttpRequest& request, const QString&) {
        static QHash<QString, QByteArray> cache;
        QString yText = request.param("y");
        if (!yText.endsWith(QStringLiteral(".png")))
            throw HttpError{404, QStringLiteral("Không có ô bản đồ")};
        yText.chop(4);
        bool okZ = false, okX = false, okY = false;
        const int z = whole(request.param("z"), &okZ);
        const int x = whole(request.param("x"), &okX);
        const int y = whole(yText, &okY);
        if (!okZ || !okX || !okY || z < 0 || z > kMaxZoom || x < 0 || y < 0 || x >= (1 << z) ||
            y >= (1 << z))
            throw HttpError{404, QStringLiteral("Không có ô bản đồ")};
        const QString key = QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y);
        auto it = cache.constFind(key);
        if (it == cache.cend()) {
            if (cache.size() > 2000) cache.clear();
            it = cache.insert(key, tilePng(z, x, y));
        }
        return HttpResponse::bytes(*it, "image/png");
    });
    r.get("geocoder/reverse", Access::Public, [](const HttpRequest& request, const QString&) {
        if (request.query.queryItemValue(QStringLiteral("format")) != QStringLiteral("jsonv2"))
            throw HttpError{400, QStringLiteral("Chỉ hỗ trợ format=jsonv2")};
        const double lat = coordinate(request, "lat", 90);
        const double lon = coordinate(request, "lon", 180);
        // The open sea has no address: the answer carries only an error, as the real one does.
        if (lat < -60) return HttpResponse::json(R"({"error":"Unable to geocode"})");
        const QJsonObject answer{{"lat", QString::number(lat, 'f', 7)},
                                 {"lon", QString::number(lon, 'f', 7)},
                                 {"display_name", displayNameAt(lat, lon)}};
        return HttpResponse::json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    });
}

}  // namespace devserver
