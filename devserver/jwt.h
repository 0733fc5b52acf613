#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <optional>

namespace devserver {

// Compact JSON Web Tokens signed with HMAC-SHA256.
QByteArray signJwt(const QJsonObject& claims, const QByteArray& secret);
// The claims when the token is well formed, uses HS256 and carries a valid signature.
// Expiry is the caller's business.
std::optional<QJsonObject> verifyJwt(const QByteArray& token, const QByteArray& secret);

}  // namespace devserver
