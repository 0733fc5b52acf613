#pragma once

#include <QtQml/qqmlregistration.h>

#include <QCache>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QQuickAsyncImageProvider>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "services/proxy_auth.h"

class QNetworkAccessManager;
class QNetworkDiskCache;
class QQmlEngine;
class QJSEngine;

// The one cache of network pictures (avatars, thumbnails, photos): decoded pictures in memory,
// downloaded bytes on disk. Screens show them through image://net/ (see source()); evict()
// forgets an address in both places, for pictures that change behind a stable address.
// Lives on the user-interface thread; the image provider hands work over to it.
class NetworkImageCache : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ImageCache)
    QML_SINGLETON

public:
    NetworkImageCache(QUrl baseUrl, QString diskFolder, bool allowPlainHttpToLoopback,
                      QObject* parent = nullptr);
    ~NetworkImageCache() override;

    static NetworkImageCache* create(QQmlEngine*, QJSEngine*);
    // Authorities trusted beside the system's (a development server's own).
    void setExtraAuthorities(const QList<QSslCertificate>& authorities);
    // Credentials for a proxy that asks for them; the picture is fetched again once they come.
    void setProxyAuth(ProxyAuth* auth);

    // The image source for an address (absolute, or relative to the server); "" for "".
    // With a corner radius the picture comes cropped to the shown size with rounded corners
    // (a negative radius gives a circle): clipping that needs no shader effects.
    Q_INVOKABLE QString source(const QString& url, int cornerRadius = 0) const;
    Q_INVOKABLE void evict(const QString& url);
    // For tests: whether the address is held decoded in memory, or its bytes on disk.
    Q_INVOKABLE bool inMemory(const QString& url) const;
    Q_INVOKABLE bool onDisk(const QString& url) const;
    // Network fetches started so far (tests check that cached pictures cost none).
    Q_INVOKABLE int fetchCount() const { return m_fetches; }

    QUrl resolve(const QString& url) const;
    struct Request {
        QString url;
        bool rounded = false;
        int cornerRadius = 0;  // negative: a circle
    };
    static Request requestFromId(const QString& id);

    using Done = std::function<void(QImage image, QString error)>;
    // Decodes the picture at `size` (covering it, never enlarged; the full picture when empty).
    // A caller that only `derives` its own picture from the result (and never shows it as it
    // comes) may get it in a more compact format.
    void load(const QString& url, QSize size, Done done, bool derives = false);
    // As load, then cropped to `size` with rounded corners.
    void loadRounded(const QString& url, QSize size, int cornerRadius, Done done);

private:
    static QString memoryKey(const QUrl& url, QSize size);
    void finish(const QUrl& url, QSize size, const QByteArray& bytes, const QString& error);
    void fetch(const QUrl& resolved, QSize size, int attempt);
    QCoro::Task<void> retryAfterProxyRefusal(QUrl resolved, QSize size, int attempt,
                                             QNetworkProxy proxy, int generation);
    void deliver(const QUrl& url, QSize size, const QImage& kept, const QString& error);
    // Into the memory cache, weighed by its size in KiB.
    void keep(const QString& key, const QImage& image);

    QUrl m_baseUrl;
    bool m_allowPlainHttpToLoopback;
    std::optional<QSslConfiguration> m_tls;
    QNetworkAccessManager* m_network;
    QPointer<ProxyAuth> m_proxyAuth;
    QNetworkDiskCache* m_disk;
    QCache<QString, QImage> m_memory;
    // Decoding leaves the full-size pictures' memory free but held by the allocator: once a
    // burst of pictures is done, it goes back to the system.
    QTimer m_release;
    // Callers waiting for one address at one size share its download.
    struct Waiter {
        Done done;
        bool derives = false;
    };
    QHash<QString, QList<Waiter>> m_waiting;
    int m_fetches = 0;
};

// image://net/<id>: the asynchronous front of NetworkImageCache for the QML engine.
class NetworkImageProvider : public QQuickAsyncImageProvider {
public:
    explicit NetworkImageProvider(std::shared_ptr<NetworkImageCache> cache);
    QQuickImageResponse* requestImageResponse(const QString& id,
                                              const QSize& requestedSize) override;

private:
    std::shared_ptr<NetworkImageCache> m_cache;
};
