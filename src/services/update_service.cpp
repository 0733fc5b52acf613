#include "services/update_service.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>

#include "services/api_exception.h"
#include "services/http_client.h"
#include "services/proxy_choice.h"
#include "utils/checksum.h"
#include "utils/json_utils.h"

namespace {

const char* const kDownloadFailed = "Lỗi tải bản cập nhật";
const char* const kBrokenPackage = "File cập nhật tải về bị lỗi, vui lòng thử lại";

ApiException downloadFailure(int status) {
    QString text = QString::fromUtf8(kDownloadFailed);
    if (status > 0) text += QString::fromUtf8(" (mã %1)").arg(status);
    return ApiException(text);
}

bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The package never ends up somewhere else than the folder it was asked for.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') &&
           name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u':');
}

}  // namespace

AppVersion AppVersion::fromJson(const QJsonObject& json) {
    AppVersion v;
    v.version = json_utils::toStr(json.value(QLatin1String("version")));
    v.versionCode = json_utils::toInt32(json.value(QLatin1String("versionCode")), 0);
    v.url = json_utils::toStr(json.value(QLatin1String("url")));
    v.checksum = json_utils::toStr(json.value(QLatin1String("checksum")));
    v.releaseNote = json_utils::toStr(json.value(QLatin1String("releaseNote")));
    v.forceUpdate = json_utils::toBool(json.value(QLatin1String("forceUpdate")));
    return v;
}

AppVersion AppVersion::fromVariant(const QVariantMap& map) {
    return fromJson(QJsonObject::fromVariantMap(map));
}

QVariantMap AppVersion::toVariant() const {
    return {{QStringLiteral("version"), version},
            {QStringLiteral("versionCode"), versionCode},
            {QStringLiteral("url"), url},
            {QStringLiteral("checksum"), checksum},
            {QStringLiteral("releaseNote"), releaseNote},
            {QStringLiteral("forceUpdate"), forceUpdate}};
}

QString UpdateFiles::folderIn(const QString& tempRoot) {
    return QDir(tempRoot).filePath(kFolderName);
}

QString UpdateFiles::packageName(const AppVersion& version) {
    return kPackagePrefix + version.tag() + kPackageSuffix;
}

UpdateService::UpdateService(QUrl serverBaseUrl, int ownVersionCode, QString packageFolder,
                             bool allowPlainHttpToLoopback, QObject* parent)
    : QObject(parent),
      m_http(std::make_unique<HttpClient>(std::move(serverBaseUrl), HttpTimeouts{},
                                          allowPlainHttpToLoopback)),
      m_network(new QNetworkAccessManager(this)),
      m_ownVersionCode(ownVersionCode),
      m_packageFolder(std::move(packageFolder)),
      m_allowPlainHttpToLoopback(allowPlainHttpToLoopback) {
    ProxyChoice::use(m_network);
}

UpdateService::~UpdateService() = default;

void UpdateService::setProxyAuth(ProxyAuth* auth) {
    m_http->setProxyAuth(auth);
    if (auth) auth->watch(m_network);
}

void UpdateService::setExtraAuthorities(const QList<QSslCertificate>& authorities) {
    m_extraAuthorities = authorities;
    m_http->setExtraAuthorities(authorities);
}

std::optional<AppVersion> UpdateService::_readAnswer(const QByteArray& body, int ownVersionCode) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject answer = doc.object();
    if (answer.value(QLatin1String("isOk")) != QJsonValue(true)) return std::nullopt;
    const QJsonValue data = answer.value(QLatin1String("data"));
    if (!data.isObject()) return std::nullopt;
    AppVersion version = AppVersion::fromJson(data.toObject());
    if (!version.isNewerThan(ownVersionCode)) return std::nullopt;
    return version;
}

QCoro::Task<std::optional<AppVersion>> UpdateService::checkUpdate() {
    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("api/Veltra/GetLatestVersion");
    request.json = QJsonValue(kApplicationId);
    const HttpResponse response = co_await m_http->send(std::move(request));
    co_return _readAnswer(response.body, m_ownVersionCode);
}

void UpdateService::removeOlderPackages(const QString& keep) const {
    const QDir folder(m_packageFolder);
    const QStringList names = folder.entryList(
        {UpdateFiles::kPackagePrefix + u'*' + UpdateFiles::kPackageSuffix}, QDir::Files);
    for (const QString& name : names)
        if (name != keep) QFile::remove(folder.filePath(name));
}

QCoro::Task<QString> UpdateService::downloadWindowsPackage(AppVersion version,
                                                           Progress onProgress) {
    QPointer self(this);
    const QString name = UpdateFiles::packageName(version);
    if (!isPlainName(name)) throw ApiException(QString::fromUtf8(kBrokenPackage));
    const QString target = QDir(m_packageFolder).filePath(name);
    const bool hasChecksum = !version.checksum.isEmpty();
    if (hasChecksum && QFileInfo(target).size() > 0) {
        bool same = false;
        try {
            same = co_await matchesChecksum(target, version.checksum);
        } catch (const std::exception&) {
            same = false;
        }
        if (same) co_return target;
    }
    if (!self) throw ApiException(QString::fromUtf8(kDownloadFailed));
    QDir().mkpath(m_packageFolder);
    removeOlderPackages(name);
    QFile::remove(target);
    const QUrl url(version.url, QUrl::TolerantMode);
    co_await fetch(url, target, std::move(onProgress));

    bool verified = false;
    if (hasChecksum && QFileInfo(target).size() > 0) {
        try {
            verified = co_await matchesChecksum(target, version.checksum);
        } catch (const std::exception&) {
            verified = false;
        }
    }
    if (!verified) {
        QFile::remove(target);
        throw ApiException(QString::fromUtf8(kBrokenPackage));
    }
    co_return target;
}

QCoro::Task<void> UpdateService::fetch(QUrl url, QString target, Progress onProgress) {
    const bool secure = url.scheme() == QLatin1String("https");
    const bool plainAllowed =
        url.scheme() == QLatin1String("http") && m_allowPlainHttpToLoopback && isLoopback(url);
    if (!url.isValid() || (!secure && !plainAllowed)) throw downloadFailure(0);

    auto file = std::make_shared<QFile>(target);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) throw downloadFailure(0);
    QNetworkRequest request(url);
    request.setTransferTimeout(kDownloadTimeoutMs);
    if (!m_extraAuthorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraAuthorities);
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = m_network->get(request);
    auto writeFailed = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::readyRead, reply, [reply, file, writeFailed] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200) return;  // an error page is not the package
        const QByteArray bytes = reply->readAll();
        if (file->write(bytes) != bytes.size()) {
            *writeFailed = true;
            reply->abort();
        }
    });
    if (onProgress) connect(reply, &QNetworkReply::downloadProgress, reply, onProgress);
    co_await qCoro(reply).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool transferred = reply->error() == QNetworkReply::NoError && status == 200;
    if (transferred) {
        const QByteArray rest = reply->readAll();
        if (file->write(rest) != rest.size() || !file->flush()) *writeFailed = true;
    }
    file->close();
    reply->disconnect();
    reply->deleteLater();
    if (!transferred || *writeFailed) {
        QFile::remove(target);
        throw downloadFailure(status);
    }
}
