#include "app/network_image_cache.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "app/app_context.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "test_support.h"

namespace {

// Serves one cacheable PNG of w × h at any path and counts the requests it answered.
class PictureServer : public QObject {
public:
    PictureServer(int w, int h) : PictureServer(filled(w, h)) {}
    explicit PictureServer(const QImage& image) {
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    ++requests;
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
                        "Cache-Control: max-age=3600\r\nConnection: close\r\n"
                        "Content-Length: " +
                        QByteArray::number(m_png.size()) + "\r\n\r\n" + m_png);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    static QImage filled(int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image;
    }
    const QByteArray& png() const { return m_png; }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path);
    }
    int requests = 0;

private:
    QTcpServer m_server;
    QByteArray m_png;
};

struct Loaded {
    bool done = false;
    QImage image;
    QString error;
};

Loaded load(NetworkImageCache& cache, const QString& url, QSize size = {}) {
    auto result = std::make_shared<Loaded>();
    cache.load(url, size, [result](QImage image, QString error) {
        result->image = std::move(image);
        result->error = std::move(error);
        result->done = true;
    });
    korvi::test::waitUntil([&] { return result->done; });
    return *result;
}

class NetworkImageCacheTest : public ::testing::Test {
protected:
    QTemporaryDir disk;
    // Twice as wide as high, so scaling by width and scaling by height give different sizes.
    PictureServer server{400, 200};
    QUrl base{QStringLiteral("http://127.0.0.1:1/")};
};

TEST_F(NetworkImageCacheTest, MemoryThenDiskThenNetworkAgainAfterEviction) {
    const QString url = server.url(QStringLiteral("api/users/u1/avatar?v=1"));
    {
        // The braces end this cache before the next one opens the same folder.
        NetworkImageCache cache(base, disk.path(), true);
        ASSERT_FALSE(load(cache, url).image.isNull());
        ASSERT_FALSE(load(cache, url).image.isNull());
        EXPECT_EQ(server.requests, 1) << "the second load is served from memory";
        EXPECT_TRUE(cache.inMemory(url));
        EXPECT_TRUE(cache.onDisk(url));
    }
    // A new process: nothing in memory, the bytes still on disk.
    NetworkImageCache cache(base, disk.path(), true);
    EXPECT_FALSE(cache.inMemory(url));
    ASSERT_FALSE(load(cache, url).image.isNull());
    EXPECT_EQ(server.requests, 1) << "served from the disk cache";

    // Both layers must drop the picture; if the disk copy stayed, the next load would find it
    // there and the count would remain 1.
    cache.evict(url);
    EXPECT_FALSE(cache.inMemory(url));
    EXPECT_FALSE(cache.onDisk(url));
    ASSERT_FALSE(load(cache, url).image.isNull());
    EXPECT_EQ(server.requests, 2) << "an evicted address is fetched again";
}

TEST_F(NetworkImageCacheTest, DecodesAtTheShownSizeAndResolvesRelativeAddresses) {
    // The server itself is the base here, so "files/p.png" resolves to it.
    NetworkImageCache cache(QUrl(server.url(QString())), disk.path(), true);
    // The larger of the two scale factors wins, up to 1. For 400 × 200 in a 100 × 100 box they are
    // 0.25 and 0.5, giving 200 × 100. A side of 0 sets no demand, so 100 × 0 gives 100 × 50. An
    // 800 × 800 box would need a factor of 4, so the picture keeps its size.
    struct Case {
        QSize requested;
        QSize decoded;
    };
    // Covers the requested box without enlarging: pictures are cropped to fill.
    const Case cases[] = {{{100, 100}, {200, 100}},
                          {{100, 0}, {100, 50}},
                          {{0, 50}, {100, 50}},
                          {{}, {400, 200}},
                          {{800, 800}, {400, 200}}};
    for (const Case& c : cases) {
        const Loaded loaded = load(cache, QStringLiteral("files/p.png"), c.requested);
        EXPECT_EQ(loaded.image.size(), c.decoded)
            << c.requested.width() << "x" << c.requested.height();
    }
    EXPECT_EQ(server.requests, 1) << "one download serves every size, each decoded apart";
    // Asked with the full address although the loads used the relative one: both must lead to the
    // same entry.
    EXPECT_TRUE(cache.inMemory(server.url(QStringLiteral("files/p.png"))));
}

TEST_F(NetworkImageCacheTest, RoundedPicturesAreCutToTheShownSize) {
    NetworkImageCache cache(base, disk.path(), true);
    const QString url = server.url(QStringLiteral("a.png"));
    auto result = std::make_shared<Loaded>();
    cache.loadRounded(url, QSize(40, 40), -1, [result](QImage image, QString) {
        result->image = std::move(image);
        result->done = true;
    });
    korvi::test::waitUntil([&] { return result->done; });
    ASSERT_EQ(result->image.size(), QSize(40, 40));
    EXPECT_EQ(qAlpha(result->image.pixel(0, 0)), 0) << "corners outside the circle are clear";
    EXPECT_EQ(qAlpha(result->image.pixel(20, 20)), 255);
}

Loaded loadRounded(NetworkImageCache& cache, const QString& url, QSize size, int radius) {
    auto result = std::make_shared<Loaded>();
    cache.loadRounded(url, size, radius, [result](QImage image, QString error) {
        result->image = std::move(image);
        result->error = std::move(error);
        result->done = true;
    });
    korvi::test::waitUntil([&] { return result->done; });
    return *result;
}

// Pictures shown rounded are kept in a smaller format; what every caller gets stays the same
// pixels, from the network as from memory, rounded or as they are.
TEST_F(NetworkImageCacheTest, PicturesKeptCompactlyComeBackWithTheSamePixels) {
    QImage colours(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x)
            colours.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) % 256));
    PictureServer pictures(colours);
    const QSize shown(60, 0);
    QBuffer bytes;
    bytes.setData(pictures.png());
    bytes.open(QIODevice::ReadOnly);
    QImageReader reader(&bytes);
    reader.setScaledSize(QSize(60, 40));
    const QImage decoded = reader.read();
    ASSERT_EQ(decoded.format(), QImage::Format_RGB32);

    NetworkImageCache cache(base, disk.path(), true);
    const QString url = pictures.url(QStringLiteral("p.png"));
    const Loaded first = loadRounded(cache, url, shown, 9);
    const Loaded again = loadRounded(cache, url, shown, 9);
    ASSERT_FALSE(first.image.isNull());
    EXPECT_EQ(pictures.requests, 1) << "the second is served from memory";
    EXPECT_EQ(again.image, first.image);
    EXPECT_EQ(first.image.pixel(30, 20), decoded.pixel(30, 20));
    EXPECT_EQ(first.image.pixel(59, 20), decoded.pixel(59, 20));

    // The same picture for a caller that shows it as it comes: the decoder's own format.
    const Loaded plain = load(cache, url, shown);
    EXPECT_EQ(pictures.requests, 1);
    EXPECT_EQ(plain.image, decoded);
}

TEST_F(NetworkImageCacheTest, RefusesPlainHttpUnlessToLoopbackAndAllowed) {
    // With the last argument false, even the loopback server is refused over plain HTTP.
    NetworkImageCache strict(base, disk.path(), false);
    const Loaded refused = load(strict, server.url(QStringLiteral("x.png")));
    EXPECT_TRUE(refused.image.isNull());
    EXPECT_FALSE(refused.error.isEmpty());
    NetworkImageCache dev(base, disk.path(), true);
    // The permission covers loopback only. The .invalid domain is reserved and never resolves, so
    // the test cannot reach a real host.
    EXPECT_TRUE(load(dev, QStringLiteral("http://example.invalid/x.png")).image.isNull());
    EXPECT_EQ(server.requests, 0);
}

TEST_F(NetworkImageCacheTest, SourceCarriesAnyAddressAndShape) {
    NetworkImageCache cache(base, disk.path(), true);
    // Spaces, a letter outside ASCII and the characters ?, &, = and / would break an id that
    // joined its parts without encoding them.
    const QString url = QStringLiteral("api/files/a b/ảnh?x=1&y=/2");
    const QString source = cache.source(url, 9);
    ASSERT_TRUE(source.startsWith(QStringLiteral("image://net/")));
    const auto request = NetworkImageCache::requestFromId(source.mid(12));
    EXPECT_EQ(request.url, url);
    EXPECT_TRUE(request.rounded);
    EXPECT_EQ(request.cornerRadius, 9);
    EXPECT_EQ(NetworkImageCache::requestFromId(cache.source(url, -1).mid(12)).cornerRadius, -1);
    EXPECT_FALSE(NetworkImageCache::requestFromId(cache.source(url).mid(12)).rounded);
    // No address gives no source, so an Image bound to it loads nothing.
    EXPECT_EQ(cache.source(QString()), QString());
}

TEST_F(NetworkImageCacheTest, ProviderResponsesFinishOnceWhetherServedOrCancelled) {
    auto cache = std::make_shared<NetworkImageCache>(base, disk.path(), true);
    NetworkImageProvider provider(cache);
    const auto request = [&](const QString& url) {
        // The caller owns the response, as the QML engine would, so the test has to free it.
        return std::unique_ptr<QQuickImageResponse>(
            provider.requestImageResponse(cache->source(url).mid(12), QSize()));
    };

    // Its picture never comes: the engine still needs finished() to let it go.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const auto pending =
        request(QStringLiteral("http://127.0.0.1:%1/late.png").arg(silent.serverPort()));
    QSignalSpy pendingEnds(pending.get(), &QQuickImageResponse::finished);
    // Waits until the connection has arrived, so that cancel() meets a load that is really under
    // way.
    ASSERT_TRUE(korvi::test::waitUntil([&] { return silent.hasPendingConnections(); }));
    pending->cancel();
    pending->cancel();
    // Counted without returning to the event loop, so finished() has to come from within cancel(),
    // and the second call must add none.
    EXPECT_EQ(pendingEnds.count(), 1);

    const auto served = request(server.url(QStringLiteral("a.png")));
    // Connected after the request was made, so this relies on finished() not being emitted inside
    // requestImageResponse.
    QSignalSpy servedEnds(served.get(), &QQuickImageResponse::finished);
    ASSERT_TRUE(korvi::test::waitUntil([&] { return servedEnds.count() == 1; }));
    // A cancel that comes after the end must neither signal again nor turn the result into an
    // error.
    served->cancel();
    EXPECT_EQ(servedEnds.count(), 1);
    EXPECT_EQ(served->errorString(), QString());
}

// The current user's avatar change reaches the cache through the core's evictor.
TEST_F(NetworkImageCacheTest, AppContextWiresTheCoreEvictorToTheCache) {
    ClientConfig config;
    config.baseUrl = QUrl(server.url(QString()));
    // The test server speaks plain HTTP, so without this the load below would be refused.
    config.allowPlainHttpToLoopback = true;
    config.dataFolder = disk.path();
    AppContext context(config, std::make_unique<MemorySecureStore>(),
                       std::make_unique<MemoryPreferences>());
    const QString url = QStringLiteral("api/users/me/avatar?v=3");
    ASSERT_FALSE(load(*context.imageCache(), url).image.isNull());
    ASSERT_TRUE(context.imageCache()->inMemory(url));
    ASSERT_TRUE(context.core().imageCacheEvictor());
    // Takes the same relative address as the load, so it must be resolved against the base in the
    // same way to hit the entry.
    context.core().imageCacheEvictor()(url);
    EXPECT_FALSE(context.imageCache()->inMemory(url));
    EXPECT_FALSE(context.imageCache()->onDisk(url));
}

}  // namespace
