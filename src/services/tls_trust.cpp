#include "services/tls_trust.h"

#include <QFile>

#include "utils/log_categories.h"

namespace TlsTrust {

QList<QSslCertificate> developmentAuthorities(bool developmentBuild) {
    if (!developmentBuild) return {};
    const QString path = qEnvironmentVariable(kDevelopmentAuthoritiesVariable);
    if (path.isEmpty()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcApi) << "Cannot read the development certificate authorities" << path;
        return {};
    }
    QList<QSslCertificate> authorities = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (authorities.isEmpty())
        qCWarning(lcApi) << "No certificate in the development certificate authorities" << path;
    return authorities;
}

QSslConfiguration configurationWith(const QList<QSslCertificate>& extra) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (!extra.isEmpty()) configuration.addCaCertificates(extra);
    return configuration;
}

}  // namespace TlsTrust
