#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

#include "server_clock.h"

namespace devserver {

struct User;

// Access tokens (HS256 JSON Web Tokens), rotating refresh tokens and one-time sign-on tokens.
class TokenService {
public:
    struct Lifetimes {
        qint64 accessSeconds = 15 * 60;
        qint64 refreshSeconds = 30LL * 24 * 3600;
        qint64 ssoSeconds = 5 * 60;
    };
    struct Pair {
        QString accessToken;
        QString refreshToken;
    };

    TokenService(ServerClock& clock, QByteArray secret, Lifetimes lifetimes);

    Pair issue(const User& user);
    // Uses up a refresh token and gives the user it belonged to; nullopt when unknown, used,
    // revoked or expired.
    std::optional<QString> consumeRefresh(const QString& refreshToken);
    void revokeRefresh(const QString& refreshToken);
    // Invalidates every refresh token of the user and every access token issued so far.
    void revokeUser(const QString& userId);

    QString mintSso(const QString& userId, std::optional<qint64> lifetimeSeconds = std::nullopt);
    std::optional<QString> consumeSso(const QString& ssoToken);

    // The user id of a valid access token, or the reason it is refused.
    struct Check {
        QString userId;
        QString error;
    };
    Check checkAccess(const QByteArray& token) const;

    Lifetimes& lifetimes() { return lifetimes_; }

private:
    struct Refresh {
        QString userId;
        QDateTime expiresAt;
        bool spent = false;
    };
    struct Sso {
        QString userId;
        QDateTime expiresAt;
    };

    ServerClock& clock_;
    QByteArray secret_;
    Lifetimes lifetimes_;
    QHash<QString, Refresh> refresh_;
    QHash<QString, Sso> sso_;
    QHash<QString, int> generation_;  // bumped by revokeUser; tokens carry the value they got
};

QString randomToken(int bytes = 32);

}  // namespace devserver
