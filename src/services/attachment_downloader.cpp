#include "services/attachment_downloader.h"

#include <QCoro/QCoroNetworkReply>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <stdexcept>

#include "services/proxy_choice.h"
#include "utils/log_categories.h"
#include "utils/safe_file_name.h"

namespace {

bool isPlainName(const QString& id) {
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..") &&
           !id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char('\\')) &&
           safeFileName(id, QString()) == id;
}

std::runtime_error failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
           host == QLatin1String("::1");
}

}  // namespace

AttachmentDownloader::AttachmentDownloader(QUrl serverBaseUrl, QString tempRoot,
                                           bool allowPlainHttpToLoopback, QObject* parent)
    : QObject(parent),
      m_baseUrl(std::move(serverBaseUrl)),
      m_tempRoot(std::move(tempRoot)),
      m_allowPlainHttpToLoopback(allowPlainHttpToLoopback),
      m_network(new QNetworkAccessManager(this)) {
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    ProxyChoice::use(m_network);
}

AttachmentDownloader::~AttachmentDownloader() = default;

QString AttachmentDownloader::cacheFolder() const {
    return QDir(m_tempRoot).filePath(QStringLiteral("attachments"));
}

QString AttachmentDownloader::cachedPath(const AttachmentDto& attachment) const {
    if (!isPlainName(attachment.id)) return {};
    const QString folder = QDir(cacheFolder()).filePath(attachment.id);
    const QString path = QDir(folder).filePath(safeFileName(attachment.fileName));
    return isInsideFolder(folder, path) ? path : QString();
}

QUrl AttachmentDownloader::urlOf(const AttachmentDto& attachment) const {
    return m_baseUrl.resolved(QUrl(attachment.url));
}

QCoro::Task<QString> AttachmentDownloader::path(AttachmentDto attachment, Progress onProgress) {
    const QString target = cachedPath(attachment);
    if (target.isEmpty()) throw failure(QStringLiteral("unusable attachment id"));
    // Awaited tasks are made in statements of their own: g++ 12 destroys the temporaries of an
    // expression holding co_await twice.
    if (auto running = m_running.value(attachment.id)) {
        auto wait = SharedFlight<QString>::wait(running);
        auto shared = co_await std::move(wait);
        co_return shared;
    }
    if (QFileInfo::exists(target)) {
        QFile file(target);
        // A failed touch only means the cleaner may evict the file sooner.
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        co_return target;
    }
    auto flight = std::make_shared<SharedFlight<QString>>();
    m_running.insert(attachment.id, flight);
    QPointer<AttachmentDownloader> self(this);
    const QString id = attachment.id;
    try {
        auto downloading = download(std::move(attachment), target, std::move(onProgress));
        const QString done = co_await std::move(downloading);
        if (self) self->m_running.remove(id);
        flight->finish(done);
    } catch (...) {
        if (self) self->m_running.remove(id);
        flight->fail(std::current_exception());
    }
    auto wait = SharedFlight<QString>::wait(flight);
    auto result = co_await std::move(wait);
    co_return result;
}

void AttachmentDownloader::setProxyAuth(ProxyAuth* auth) {
    m_proxyAuth = auth;
    if (auth) auth->watch(m_network);
}

QCoro::Task<bool> AttachmentDownloader::transfer(const QUrl& url, const QString& partPath,
                                                 const Progress& onProgress,
                                                 QNetworkReply::NetworkError& error,
                                                 QString& reason) {
    auto part = std::make_shared<QFile>(partPath);
    if (!part->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        reason = QStringLiteral("cannot write ") + partPath;
        co_return false;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(120'000);
    if (!m_extraAuthorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraAuthorities);
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = m_network->get(request);
    bool writeFailed = false;
    connect(reply, &QNetworkReply::readyRead, reply, [reply, part, &writeFailed] {
        const QByteArray bytes = reply->readAll();
        if (part->write(bytes) != bytes.size()) {
            writeFailed = true;
            reply->abort();
        }
    });
    if (onProgress) connect(reply, &QNetworkReply::downloadProgress, reply, onProgress);
    co_await qCoro(reply).waitForFinished();
    const QByteArray rest = reply->readAll();
    const bool written = part->write(rest) == rest.size() && part->flush();
    part->close();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    error = reply->error();
    if (m_proxyAuth && m_proxyAuth->refused(reply, ProxyChoice::forUrl(url)))
        error = QNetworkReply::ProxyAuthenticationRequiredError;
    const bool ok =
        error == QNetworkReply::NoError && status >= 200 && status < 300 && written && !writeFailed;
    reason = reply->errorString();
    reply->disconnect();
    reply->deleteLater();
    co_return ok;
}

QCoro::Task<QString> AttachmentDownloader::download(AttachmentDto attachment, QString target,
                                                    Progress onProgress) {
    const QUrl url = urlOf(attachment);
    const bool secure = url.scheme() == QLatin1String("https");
    const bool plainAllowed =
        url.scheme() == QLatin1String("http") && m_allowPlainHttpToLoopback && isLoopback(url);
    if (!url.isValid() || (!secure && !plainAllowed))
        throw failure(QStringLiteral("refused address for ") + attachment.fileName);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw failure(QStringLiteral("cannot create the cache folder"));

    const QString partPath = target + QStringLiteral(".part");
    QPointer<AttachmentDownloader> self(this);
    // A proxy that wants credentials refuses the download; it goes again once they are at hand.
    for (int attempt = 0;; ++attempt) {
        const QNetworkProxy proxy = ProxyChoice::forUrl(url);
        const int generation = m_proxyAuth ? m_proxyAuth->generation(proxy) : 0;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString reason;
        auto transferring = transfer(url, partPath, onProgress, error, reason);
        const bool ok = co_await std::move(transferring);
        if (ok) break;
        QFile::remove(partPath);
        if (self && m_proxyAuth && attempt < 3 &&
            error == QNetworkReply::ProxyAuthenticationRequiredError) {
            auto obtaining = m_proxyAuth->obtain(proxy, generation);
            const bool renewed = co_await std::move(obtaining);
            if (!self) throw failure(QStringLiteral("downloader closed"));
            if (renewed) continue;
        }
        if (error >= QNetworkReply::ProxyConnectionRefusedError &&
            error <= QNetworkReply::UnknownProxyError)
            reason = ProxyAuth::failureText(proxy) + QStringLiteral(": ") + reason;
        throw failure(QStringLiteral("download of %1 failed: %2").arg(attachment.fileName, reason));
    }
    QFile::remove(target);
    if (!QFile::rename(partPath, target)) {
        QFile::remove(partPath);
        throw failure(QStringLiteral("cannot rename ") + partPath);
    }
    co_return target;
}
