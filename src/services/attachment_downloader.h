#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QUrl>
#include <functional>
#include <memory>

#include "models/attachment_dto.h"
#include "services/proxy_auth.h"
#include "services/shared_flight.h"

class QNetworkAccessManager;

// Downloads attachments once into a cache folder: <temp>/attachments/<attachment id>/<file name>,
// written to "<file name>.part" first. Callers asking for an attachment that is downloading
// share that download; a finished file is reused (and touched, so age-based cleaning keeps it).
class AttachmentDownloader : public QObject {
    Q_OBJECT

public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // `serverBaseUrl` resolves relative attachment addresses; `tempRoot` is the application's
    // temporary folder.
    AttachmentDownloader(QUrl serverBaseUrl, QString tempRoot, bool allowPlainHttpToLoopback,
                         QObject* parent = nullptr);
    ~AttachmentDownloader() override;

    // The local path of the downloaded file; throws std::runtime_error when the attachment
    // cannot be downloaded. A second caller while the download runs gets the same result, and
    // its progress callback is not attached.
    QCoro::Task<QString> path(AttachmentDto attachment, Progress onProgress = {});

    // Where the attachment's file lives once downloaded; empty when its id is not a plain name.
    QString cachedPath(const AttachmentDto& attachment) const;
    QString cacheFolder() const;
    QUrl urlOf(const AttachmentDto& attachment) const;
    // Authorities trusted beside the system's (a development server's own).
    void setExtraAuthorities(const QList<QSslCertificate>& authorities) {
        m_extraAuthorities = authorities;
    }
    int downloadsRunning() const { return int(m_running.size()); }
    // Credentials for a proxy that asks for them; the download goes again once they come.
    void setProxyAuth(ProxyAuth* auth);

private:
    QCoro::Task<QString> download(AttachmentDto attachment, QString target, Progress onProgress);
    QCoro::Task<bool> transfer(const QUrl& url, const QString& partPath, const Progress& onProgress,
                               QNetworkReply::NetworkError& error, QString& reason);

    QUrl m_baseUrl;
    QString m_tempRoot;
    bool m_allowPlainHttpToLoopback;
    QList<QSslCertificate> m_extraAuthorities;
    QNetworkAccessManager* m_network;
    QPointer<ProxyAuth> m_proxyAuth;
    QHash<QString, std::shared_ptr<SharedFlight<QString>>> m_running;
};
