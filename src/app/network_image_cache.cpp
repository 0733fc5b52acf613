#include "app/network_image_cache.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QRecursiveMutex>
#include <QtConcurrent/QtConcurrentRun>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/app_context.h"
#include "services/proxy_choice.h"
#include "services/tls_trust.h"

namespace {

constexpr int kMemoryBudgetKb = 96 * 1024;
constexpr qint64 kDiskBudgetBytes = 256LL * 1024 * 1024;
constexpr int kReleaseAfterMs = 300;

struct Decoded {
    QImage image;
    QString error;
};

// Decodes bytes so that the result covers size, or returns a null image and fills error, which may
// be null. A side of 0 or less is open and follows from the proportions; with both open the
// picture keeps its full size.
QImage decode(const QByteArray& bytes, QSize size, QString* error) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The size is asked for before the pixels are decoded, so that the reader can scale while it
    // reads. A format that cannot tell its size in advance gives an invalid one, and the picture
    // is then read whole.
    const QSize full = reader.size();
    if (full.isValid() && (size.width() > 0 || size.height() > 0)) {
        // Cover the shown size (pictures are cropped to fill) without enlarging.
        QSize target = full;
        // With 4000x2000 and a wanted 200x200 the target becomes 400x200: the short side fits and
        // the long one sticks out. With one side open, the factor of 1000 makes the other bound so
        // large that the given side decides.
        if (size.width() > 0 && size.height() > 0)
            target = full.scaled(size, Qt::KeepAspectRatioByExpanding);
        else if (size.width() > 0)
            target = full.scaled(size.width(), full.height() * 1000, Qt::KeepAspectRatio);
        else
            target = full.scaled(full.width() * 1000, size.height(), Qt::KeepAspectRatio);
        // A target at least as wide as the picture is dropped, so small pictures come out at their
        // own size and loadRounded() has to enlarge them itself.
        if (target.width() < full.width()) reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull() && error) *error = reader.errorString();
    return image;
}

// Opaque pictures that every caller only draws from (rounded ones) are kept at 3 bytes a pixel:
// the same pixels in three quarters of the memory, for as long as the cache holds them.
QImage compacted(const QImage& image) {
    return image.format() == QImage::Format_RGB32 ? image.convertToFormat(QImage::Format_RGB888)
                                                  : image;
}

// A kept picture as a caller that shows it directly gets it: in the format the scene graph
// takes as it is.
QImage shown(const QImage& kept) {
    return kept.format() == QImage::Format_RGB888 ? kept.convertToFormat(QImage::Format_RGB32)
                                                  : kept;
}

// No name lookup is made: apart from "localhost" the host must be a numeric loopback address.
// Another name gives a null QHostAddress, which is not loopback.
bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

class NetImageResponse;

// Shared by a response (on the picture reader's thread) and the cache's delivery (on the user
// interface thread): delivery happens only while the response exists.
struct Handoff {
    // Recursive because finished() is emitted with the lock held: a slot that runs directly and
    // cancels or deletes the response locks it again on the same thread.
    QRecursiveMutex mutex;
    // Set while a picture is still owed; null once the response has been delivered, cancelled or
    // destroyed. Read and change it under the mutex.
    NetImageResponse* response = nullptr;
};

// One pending picture for the engine. finished() must come exactly once, by delivery or by cancel;
// whichever takes the lock first clears the hand-off's pointer, and the other then does nothing.
class NetImageResponse : public QQuickImageResponse {
public:
    explicit NetImageResponse(std::shared_ptr<Handoff> handoff) : m_handoff(std::move(handoff)) {
        m_handoff->response = this;
    }
    ~NetImageResponse() override {
        // Waits for a delivery in progress on the other thread, so the object does not vanish in
        // the middle of deliver().
        QMutexLocker lock(&m_handoff->mutex);
        m_handoff->response = nullptr;
    }
    QQuickTextureFactory* textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }
    // Called with the hand-off locked.
    void deliver(QImage image, QString error) {
        // Cleared before the signal, so that a cancel() that follows finds nothing to do and does
        // not emit again. Image and error must also be in place by then, since the engine reads
        // them after finished().
        m_handoff->response = nullptr;
        m_image = std::move(image);
        m_error = std::move(error);
        emit finished();
    }
    // The engine lets a response go only after its finished(), also when it no longer wants it;
    // one whose picture never comes would otherwise stay for good.
    void cancel() override {
        QMutexLocker lock(&m_handoff->mutex);
        if (m_handoff->response != this) return;
        m_handoff->response = nullptr;
        emit finished();
    }

private:
    std::shared_ptr<Handoff> m_handoff;
    QImage m_image;
    QString m_error;
};

}  // namespace

NetworkImageCache::NetworkImageCache(QUrl baseUrl, QString diskFolder,
                                     bool allowPlainHttpToLoopback, QObject* parent)
    : QObject(parent),
      m_baseUrl(std::move(baseUrl)),
      m_allowPlainHttpToLoopback(allowPlainHttpToLoopback),
      m_network(new QNetworkAccessManager(this)),
      m_disk(new QNetworkDiskCache(this)),
      m_memory(kMemoryBudgetKb) {
    QDir().mkpath(diskFolder);
    m_disk->setCacheDirectory(diskFolder);
    m_disk->setMaximumCacheSize(kDiskBudgetBytes);
    m_network->setCache(m_disk);
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    ProxyChoice::use(m_network);
    m_release.setSingleShot(true);
    m_release.setInterval(kReleaseAfterMs);
#ifdef __GLIBC__
    connect(&m_release, &QTimer::timeout, this, [] { malloc_trim(0); });
#endif
}

// Takes effect for downloads started afterwards, as load() copies the configuration into each
// request. An empty list goes back to the default configuration.
void NetworkImageCache::setExtraAuthorities(const QList<QSslCertificate>& authorities) {
    if (authorities.isEmpty())
        m_tls.reset();
    else
        m_tls = TlsTrust::configurationWith(authorities);
}

NetworkImageCache::~NetworkImageCache() = default;

NetworkImageCache* NetworkImageCache::create(QQmlEngine*, QJSEngine*) {
    auto* cache = AppContext::instance()->imageCache();
    // A singleton handed over by a factory would otherwise belong to the QML engine, which would
    // delete an object that C++ code still holds. AppContext must exist by the time QML first uses
    // the singleton.
    QQmlEngine::setObjectOwnership(cache, QQmlEngine::CppOwnership);
    return cache;
}

// An empty string counts as relative and gives the base address itself, which is why source() and
// evict() return before coming here with one.
QUrl NetworkImageCache::resolve(const QString& url) const {
    const QUrl u(url);
    return u.isRelative() ? m_baseUrl.resolved(u) : u;
}

QString NetworkImageCache::source(const QString& url, int cornerRadius) const {
    if (url.isEmpty()) return {};
    // The address travels encoded: image ids are cut at "/" and "?" otherwise.
    QString out = QStringLiteral("image://net/") +
                  QString::fromLatin1(url.toUtf8().toBase64(QByteArray::Base64UrlEncoding |
                                                            QByteArray::OmitTrailingEquals));
    // For "a.png" with radius 8 the id is "YS5wbmc/r8", with a negative radius "YS5wbmc/o", and
    // with 0 just "YS5wbmc".
    if (cornerRadius < 0) out += QStringLiteral("/o");
    if (cornerRadius > 0) out += QStringLiteral("/r") + QString::number(cornerRadius);
    return out;
}

// The reverse of source(); the two must change together. The URL-safe alphabet has no "/", so the
// first slash always ends the address. An id without a second part leaves the defaults, a plain
// picture.
NetworkImageCache::Request NetworkImageCache::requestFromId(const QString& id) {
    Request r;
    const QString encoded = id.section(QLatin1Char('/'), 0, 0);
    const QString shape = id.section(QLatin1Char('/'), 1, 1);
    r.url = QString::fromUtf8(QByteArray::fromBase64(
        encoded.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    if (shape == QLatin1String("o")) {
        r.rounded = true;
        r.cornerRadius = -1;
    } else if (shape.startsWith(QLatin1Char('r'))) {
        r.rounded = true;
        // Text that is no number reads as 0, and a negative number is raised to 0, so this form
        // never turns into the circle that a negative radius means.
        r.cornerRadius = std::max(0, shape.mid(1).toInt());
    }
    return r;
}

void NetworkImageCache::loadRounded(const QString& url, QSize size, int cornerRadius, Done done) {
    load(
        url, size,
        [size, cornerRadius, done = std::move(done)](QImage image, QString error) mutable {
            if (image.isNull()) {
                done(std::move(image), std::move(error));
                return;
            }
            // Crop the covering picture to the shown size, centred, then cut the corners; with
            // one side open the whole picture keeps its proportions.
            if (size.width() <= 0 || size.height() <= 0) size = image.size();
            const QImage scaled =
                image.size().width() < size.width() || image.size().height() < size.height()
                    ? image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                    : image;
            const QRect crop((scaled.width() - size.width()) / 2,
                             (scaled.height() - size.height()) / 2, size.width(), size.height());
            QImage out(size, QImage::Format_ARGB32_Premultiplied);
            out.fill(Qt::transparent);
            QPainter painter(&out);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            if (cornerRadius < 0)
                clip.addEllipse(QRectF(out.rect()));
            else
                clip.addRoundedRect(QRectF(out.rect()), cornerRadius, cornerRadius);
            painter.setClipPath(clip);
            painter.drawImage(QPoint(0, 0), scaled, crop);
            painter.end();
            done(std::move(out), std::move(error));
        },
        /*derives=*/true);
}

// The key of both m_memory and m_waiting; pass the resolved address. The line break ends the
// address part, so a prefix search for one address does not hit a longer one that begins the same
// way.
QString NetworkImageCache::memoryKey(const QUrl& url, QSize size) {
    return url.toString() + QLatin1Char('\n') + QString::number(size.width()) + QLatin1Char('x') +
           QString::number(size.height());
}

void NetworkImageCache::evict(const QString& url) {
    if (url.isEmpty()) return;
    const QUrl resolved = resolve(url);
    const QString prefix = resolved.toString() + QLatin1Char('\n');
    // keys() returns a list of its own, so entries can be removed while the loop runs. The prefix
    // finds the address at all its decoded sizes.
    const QList<QString> keys = m_memory.keys();
    for (const QString& key : keys)
        if (key.startsWith(prefix)) m_memory.remove(key);
    m_disk->remove(resolved);
}

bool NetworkImageCache::inMemory(const QString& url) const {
    const QString prefix = resolve(url).toString() + QLatin1Char('\n');
    // Looks through the keys instead of calling object(), which would mark the entry as freshly
    // used and change what QCache drops next.
    const QList<QString> keys = m_memory.keys();
    return std::any_of(keys.begin(), keys.end(),
                       [&](const QString& key) { return key.startsWith(prefix); });
}

bool NetworkImageCache::onDisk(const QString& url) const {
    return m_disk->metaData(resolve(url)).isValid();
}

void NetworkImageCache::load(const QString& url, QSize size, Done done, bool derives) {
    const QUrl resolved = resolve(url);
    const QString key = memoryKey(resolved, size);
    if (const QImage* kept = m_memory.object(key)) {
        done(derives ? *kept : shown(*kept), {});
        return;
    }
    if (resolved.isLocalFile() || resolved.scheme() == QLatin1String("qrc")) {
        QFile file(resolved.isLocalFile() ? resolved.toLocalFile()
                                          : QLatin1Char(':') + resolved.path());
        if (!file.open(QIODevice::ReadOnly)) {
            done({}, file.errorString());
            return;
        }
        QString error;
        const QImage image = decode(file.readAll(), size, &error);
        if (!image.isNull()) keep(key, derives ? compacted(image) : image);
        done(image, error);
        return;
    }
    const bool plainAllowed = m_allowPlainHttpToLoopback &&
                              resolved.scheme() == QLatin1String("http") && isLoopback(resolved);
    if (resolved.scheme() != QLatin1String("https") && !plainAllowed) {
        done({}, QStringLiteral("Unsupported address"));
        return;
    }
    auto& waiting = m_waiting[key];
    waiting.append({std::move(done), derives});
    if (waiting.size() > 1) return;
    ++m_fetches;
    fetch(resolved, size, 0);
}

void NetworkImageCache::setProxyAuth(ProxyAuth* auth) {
    m_proxyAuth = auth;
    if (auth) auth->watch(m_network);
}

void NetworkImageCache::fetch(const QUrl& resolved, QSize size, int attempt) {
    QNetworkRequest request(resolved);
    if (m_tls) request.setSslConfiguration(*m_tls);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    const QNetworkProxy proxy = ProxyChoice::forUrl(resolved);
    const int generation = m_proxyAuth ? m_proxyAuth->generation(proxy) : 0;
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, resolved, size, attempt, proxy, generation] {
                reply->deleteLater();
                QNetworkReply::NetworkError error = reply->error();
                if (m_proxyAuth && m_proxyAuth->refused(reply, proxy))
                    error = QNetworkReply::ProxyAuthenticationRequiredError;
                if (error == QNetworkReply::ProxyAuthenticationRequiredError && m_proxyAuth &&
                    attempt < 3) {
                    retryAfterProxyRefusal(resolved, size, attempt, proxy, generation);
                    return;
                }
                const bool ok = error == QNetworkReply::NoError;
                QString text = ok ? QString() : reply->errorString();
                if (error >= QNetworkReply::ProxyConnectionRefusedError &&
                    error <= QNetworkReply::UnknownProxyError)
                    text = ProxyAuth::failureText(proxy);
                finish(resolved, size, ok ? reply->readAll() : QByteArray(), text);
            });
}

QCoro::Task<void> NetworkImageCache::retryAfterProxyRefusal(QUrl resolved, QSize size, int attempt,
                                                            QNetworkProxy proxy, int generation) {
    QPointer<NetworkImageCache> self(this);
    auto obtaining = m_proxyAuth->obtain(proxy, generation);
    const bool renewed = co_await std::move(obtaining);
    if (!self) co_return;
    if (renewed)
        fetch(resolved, size, attempt + 1);
    else
        finish(resolved, size, {}, ProxyAuth::failureText(proxy));
}

void NetworkImageCache::finish(const QUrl& url, QSize size, const QByteArray& bytes,
                               const QString& error) {
    if (!error.isEmpty()) {
        deliver(url, size, {}, error);
        return;
    }
    // Decoding a photo takes milliseconds: it runs on a worker so that frames keep coming, and
    // the result comes back to this thread (not at all once the cache is gone).
    const auto waiting = m_waiting.constFind(memoryKey(url, size));
    const bool compact =
        waiting != m_waiting.cend() && !waiting->isEmpty() &&
        std::all_of(waiting->begin(), waiting->end(), [](const Waiter& w) { return w.derives; });
    QtConcurrent::run([bytes, size, compact] {
        Decoded out;
        out.image = decode(bytes, size, &out.error);
        if (compact) out.image = compacted(out.image);
        return out;
    }).then(this, [this, url, size](const Decoded& decoded) {
        if (decoded.image.isNull()) m_disk->remove(url);  // bytes that are no picture are not kept
        deliver(url, size, decoded.image, decoded.error);
        m_release.start();
    });
}

void NetworkImageCache::keep(const QString& key, const QImage& image) {
    m_memory.insert(key, new QImage(image), int(image.sizeInBytes() / 1024) + 1);
}

void NetworkImageCache::deliver(const QUrl& url, QSize size, const QImage& kept,
                                const QString& error) {
    const QString key = memoryKey(url, size);
    const QList<Waiter> waiting = m_waiting.take(key);
    if (!kept.isNull()) keep(key, kept);
    for (const Waiter& w : waiting) w.done(w.derives ? kept : shown(kept), error);
}

NetworkImageProvider::NetworkImageProvider(std::shared_ptr<NetworkImageCache> cache)
    : m_cache(std::move(cache)) {}

// Returns before loading has begun. The queued call has the cache as its context, so it is dropped
// if the cache is destroyed first.
QQuickImageResponse* NetworkImageProvider::requestImageResponse(const QString& id,
                                                                const QSize& requestedSize) {
    auto handoff = std::make_shared<Handoff>();
    auto* response = new NetImageResponse(handoff);
    const NetworkImageCache::Request request = NetworkImageCache::requestFromId(id);
    NetworkImageCache* cache = m_cache.get();
    // The cache belongs to the user-interface thread; this runs on the picture reader's.
    QMetaObject::invokeMethod(
        cache,
        [cache, request, requestedSize, handoff] {
            // Holds the hand-off rather than the response, which may be gone by now. The lock
            // covers both the check and the delivery, so the response cannot be destroyed between
            // them. A picture that nobody awaits is dropped here but stays in the memory cache.
            auto done = [handoff](QImage image, QString error) {
                QMutexLocker lock(&handoff->mutex);
                if (handoff->response)
                    handoff->response->deliver(std::move(image), std::move(error));
            };
            if (request.rounded)
                cache->loadRounded(request.url, requestedSize, request.cornerRadius,
                                   std::move(done));
            else
                cache->load(request.url, requestedSize, std::move(done));
        },
        Qt::QueuedConnection);
    return response;
}
