#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

// Addresses of points from a Nominatim reverse geocoder, at most one request a second as the
// public service asks. Every failure is logged and answers no address: the caller shows the
// coordinates instead. Nothing secret travels, so any transport the base URL names is used.
class OsmGeocoder : public QObject {
    Q_OBJECT

public:
    static constexpr int kTimeoutMs = 8000;
    static constexpr int kMinSpacingMs = 1000;
    static inline const QByteArray kUserAgent = "korvi_chat (Talmont Korvi Chat)";

    explicit OsmGeocoder(QUrl baseUrl, QObject* parent = nullptr);

    // The shortened address of the point, or nothing.
    QCoro::Task<std::optional<QString>> reverse(double latitude, double longitude);

    // A display name without empty parts, the country and postcodes: "street, ward, city".
    static std::optional<QString> shorten(const QString& displayName);

private:
    QUrl m_baseUrl;
    QNetworkAccessManager m_network;
    // When the latest request went or is due to go.
    QDateTime m_lastRequest;
};
