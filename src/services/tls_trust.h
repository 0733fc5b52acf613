#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// Certificate authorities trusted beside the system's. Only a development build reads any: from
// the PEM file named by KORVI_DEV_CA_FILE, so that it can reach a local server holding a
// certificate of its own. Verification itself (chain and host name) is never relaxed.
namespace TlsTrust {

inline constexpr char kDevelopmentAuthoritiesVariable[] = "KORVI_DEV_CA_FILE";

// Nothing unless `developmentBuild`; a missing or unreadable file gives nothing (logged).
QList<QSslCertificate> developmentAuthorities(bool developmentBuild);

// The default configuration with `extra` added to its authorities.
QSslConfiguration configurationWith(const QList<QSslCertificate>& extra);

}  // namespace TlsTrust
