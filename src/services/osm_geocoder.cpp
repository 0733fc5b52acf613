#include "services/osm_geocoder.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

namespace {
Q_LOGGING_CATEGORY(lcOsmGeocoder, "OsmGeocoder", QtWarningMsg)
}

OsmGeocoder::OsmGeocoder(QUrl baseUrl, QObject* parent)
    : QObject(parent),
      m_baseUrl(std::move(baseUrl)),
      m_lastRequest(QDateTime::fromMSecsSinceEpoch(0)) {}

std::optional<QString> OsmGeocoder::shorten(const QString& displayName) {
    static const QRegularExpression postcode(QStringLiteral("^\\d{5,6}$"));
    QStringList kept;
    for (const QString& raw : displayName.split(u',')) {
        const QString part = raw.trimmed();
        if (part.isEmpty() || part == QStringLiteral("Việt Nam") || postcode.match(part).hasMatch())
            continue;
        kept.append(part);
    }
    if (kept.isEmpty()) return std::nullopt;
    return kept.join(QStringLiteral(", "));
}

QCoro::Task<std::optional<QString>> OsmGeocoder::reverse(double latitude, double longitude) {
    // Requests keep their turn in the order asked, a second apart.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime due = std::max(now, m_lastRequest.addMSecs(kMinSpacingMs));
    m_lastRequest = due;
    QPointer self(this);
    if (const qint64 wait = now.msecsTo(due); wait > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        // A coarse timer may end up to 5 % early, and the service takes one request a second.
        timer.setTimerType(Qt::PreciseTimer);
        timer.start(int(wait));
        co_await timer;
        if (!self) co_return std::nullopt;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    query.addQueryItem(QStringLiteral("lat"), QString::number(latitude, 'g', 10));
    query.addQueryItem(QStringLiteral("lon"), QString::number(longitude, 'g', 10));
    query.addQueryItem(QStringLiteral("zoom"), QStringLiteral("18"));
    query.addQueryItem(QStringLiteral("accept-language"), QStringLiteral("vi"));
    QUrl url = m_baseUrl.resolved(QUrl(QStringLiteral("reverse")));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", kUserAgent);
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(kTimeoutMs);
    // The manager owns the reply: it goes with the geocoder, or after it was read.
    QPointer<QNetworkReply> reply = m_network.get(request);
    co_await reply.get();
    if (!self || !reply) co_return std::nullopt;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcOsmGeocoder) << "Reverse geocoding failed" << reply->errorString();
        co_return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument body = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(lcOsmGeocoder) << "Reverse geocoding failed" << parseError.errorString();
        co_return std::nullopt;
    }
    const QJsonValue name = body.object().value(u"display_name");
    co_return name.isString() ? shorten(name.toString()) : std::nullopt;
}
