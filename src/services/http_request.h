#pragma once

#include <QByteArray>
#include <QHttpMultiPart>
#include <QJsonValue>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <optional>

// One REST request as the client builds it. A multipart body is made by a factory so that a
// repeated request sends a fresh copy (a form can be sent only once).
struct HttpRequest {
    QByteArray method = "GET";
    QString path;
    QUrlQuery query;
    std::optional<QJsonValue> json;
    std::function<QHttpMultiPart*()> multipart;
    // Empty: no "Authorization" header.
    QString authorization;
    // Overrides the client's receive time-out (long server-side copies).
    std::optional<int> receiveTimeoutMs;
    std::function<void(qint64 sent, qint64 total)> uploadProgress;
    // Set on the repeat after a refresh, so a request is repeated at most once.
    bool authRetried = false;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

struct HttpTimeouts {
    int connectMs = 20'000;
    int receiveMs = 20'000;
    int sendMs = 30'000;
};
