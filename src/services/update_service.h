#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class HttpClient;
class QNetworkAccessManager;
class ProxyAuth;

// One version offered by the update server.
struct AppVersion {
    QString version;
    int versionCode = 0;
    QString url;
    QString checksum;  // hexadecimal: 64 characters for SHA-256, otherwise SHA-512; may be empty
    QString releaseNote;
    bool forceUpdate = false;

    static AppVersion fromJson(const QJsonObject& json);
    static AppVersion fromVariant(const QVariantMap& map);
    QVariantMap toVariant() const;
    // "1.0.1+261010002": the package's and the updater's name for it.
    QString tag() const { return version + u'+' + QString::number(versionCode); }
    // Newer than the build with `ownVersionCode`; names are never compared.
    bool isNewerThan(int ownVersionCode) const {
        return versionCode > ownVersionCode && !url.isEmpty();
    }
};

// Where downloaded update packages live, below the application's temporary folder. The temporary
// file cleaner trims this folder too.
namespace UpdateFiles {
inline const QString kFolderName = QStringLiteral("updates");
inline const QString kPackagePrefix = QStringLiteral("KorviChatUpdate.");
inline const QString kPackageSuffix = QStringLiteral(".zip");
QString folderIn(const QString& tempRoot);
QString packageName(const AppVersion& version);
}  // namespace UpdateFiles

// Asks the update server for the latest version and downloads its package. Its own plain HTTP
// client: no chat server base URL, bearer token or refresh.
class UpdateService : public QObject {
    Q_OBJECT

public:
    using Progress = std::function<void(qint64 received, qint64 total)>;
    static constexpr int kApplicationId = 6;
    static constexpr int kDownloadTimeoutMs = 240'000;

    UpdateService(QUrl serverBaseUrl, int ownVersionCode, QString packageFolder,
                  bool allowPlainHttpToLoopback, QObject* parent = nullptr);
    ~UpdateService() override;

    void setExtraAuthorities(const QList<QSslCertificate>& authorities);
    // Credentials for a proxy that asks for them (the version check asks again once they come).
    void setProxyAuth(ProxyAuth* auth);
    int ownVersionCode() const { return m_ownVersionCode; }
    QString packageFolder() const { return m_packageFolder; }

    // A newer version, or nothing; transport failures throw HttpClientError.
    QCoro::Task<std::optional<AppVersion>> checkUpdate();
    // The verified package file; throws ApiException with the text shown to the user.
    QCoro::Task<QString> downloadWindowsPackage(AppVersion version, Progress onProgress = {});

    static std::optional<AppVersion> _readAnswer(const QByteArray& body, int ownVersionCode);

private:
    QCoro::Task<void> fetch(QUrl url, QString target, Progress onProgress);
    void removeOlderPackages(const QString& keep) const;

    std::unique_ptr<HttpClient> m_http;
    QNetworkAccessManager* m_network;
    int m_ownVersionCode;
    QString m_packageFolder;
    bool m_allowPlainHttpToLoopback;
    QList<QSslCertificate> m_extraAuthorities;
};
