#include "jwt.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace devserver {

namespace {

constexpr auto kB64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray mac(const QByteArray& data, const QByteArray& secret) {
    return QMessageAuthenticationCode::hash(data, secret, QCryptographicHash::Sha256);
}

std::optional<QJsonObject> decodePart(const QByteArray& part) {
    auto decoded =
        QByteArray::fromBase64Encoding(part, kB64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded);
    if (!doc.isObject()) return std::nullopt;
    return doc.object();
}

// Constant-time comparison so a forged signature cannot be found byte by byte.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

QByteArray signJwt(const QJsonObject& claims, const QByteArray& secret) {
    const QJsonObject header{{"alg", "HS256"}, {"typ", "JWT"}};
    const QByteArray signingInput =
        QJsonDocument(header).toJson(QJsonDocument::Compact).toBase64(kB64) + '.' +
        QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(kB64);
    return signingInput + '.' + mac(signingInput, secret).toBase64(kB64);
}

std::optional<QJsonObject> verifyJwt(const QByteArray& token, const QByteArray& secret) {
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3) return std::nullopt;
    const auto header = decodePart(parts[0]);
    if (!header || header->value("alg").toString() != QLatin1String("HS256")) return std::nullopt;
    auto signature =
        QByteArray::fromBase64Encoding(parts[2], kB64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!signature) return std::nullopt;
    if (!sameBytes(*signature, mac(parts[0] + '.' + parts[1], secret))) return std::nullopt;
    return decodePart(parts[1]);
}

}  // namespace devserver
