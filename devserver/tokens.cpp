#include "tokens.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

#include "jwt.h"
#include "store.h"

namespace devserver {

QString randomToken(int bytes) {
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(data.data()), bytes / 4);
    return QString::fromLatin1(
        data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

TokenService::TokenService(ServerClock& clock, QByteArray secret, Lifetimes lifetimes)
    : clock_(clock), secret_(std::move(secret)), lifetimes_(lifetimes) {}

TokenService::Pair TokenService::issue(const User& user) {
    const QDateTime now = clock_.now();
    const QJsonObject claims{
        {"sub", user.id},
        {"username", user.username},
        {"name", user.displayName},
        {"iat", now.toSecsSinceEpoch()},
        {"exp", now.toSecsSinceEpoch() + lifetimes_.accessSeconds},
        {"jti", QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {"gen", generation_.value(user.id)},
    };
    Pair pair;
    pair.accessToken = QString::fromLatin1(signJwt(claims, secret_));
    pair.refreshToken = randomToken();
    refresh_.insert(pair.refreshToken,
                    Refresh{user.id, now.addSecs(lifetimes_.refreshSeconds), false});
    return pair;
}

std::optional<QString> TokenService::consumeRefresh(const QString& refreshToken) {
    auto it = refresh_.find(refreshToken);
    if (it == refresh_.end() || it->spent || it->expiresAt <= clock_.now()) return std::nullopt;
    it->spent = true;
    return it->userId;
}

void TokenService::revokeRefresh(const QString& refreshToken) {
    auto it = refresh_.find(refreshToken);
    if (it != refresh_.end()) it->spent = true;
}

void TokenService::revokeUser(const QString& userId) {
    for (Refresh& r : refresh_)
        if (r.userId == userId) r.spent = true;
    generation_[userId] += 1;
}

QString TokenService::mintSso(const QString& userId, std::optional<qint64> lifetimeSeconds) {
    const QString token = randomToken(24);
    sso_.insert(token,
                Sso{userId, clock_.now().addSecs(lifetimeSeconds.value_or(lifetimes_.ssoSeconds))});
    return token;
}

std::optional<QString> TokenService::consumeSso(const QString& ssoToken) {
    const auto it = sso_.constFind(ssoToken);
    if (it == sso_.cend()) return std::nullopt;
    const Sso sso = *it;
    sso_.erase(it);  // one use, whatever the outcome
    if (sso.expiresAt <= clock_.now()) return std::nullopt;
    return sso.userId;
}

TokenService::Check TokenService::checkAccess(const QByteArray& token) const {
    const auto claims = verifyJwt(token, secret_);
    if (!claims) return {{}, QStringLiteral("The signature is invalid")};
    const QJsonValue exp = claims->value("exp");
    if (!exp.isDouble()) return {{}, QStringLiteral("The token has no expiry")};
    if (qint64(exp.toDouble()) <= clock_.now().toSecsSinceEpoch())
        return {{},
                QStringLiteral("The token expired at '%1'")
                    .arg(QDateTime::fromSecsSinceEpoch(qint64(exp.toDouble()), Qt::UTC)
                             .toString(Qt::ISODate))};
    const QString userId = claims->value("sub").toString();
    if (claims->value("gen").toInt() != generation_.value(userId))
        return {{}, QStringLiteral("The token has been revoked")};
    return {userId, {}};
}

}  // namespace devserver
