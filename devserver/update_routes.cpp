// The update server's one endpoint and the package files it points at. It lives in the
// devserver so that tests and the demo reach both servers at one address.
#include <QCryptographicHash>
#include <QJsonDocument>

#include "server_state.h"

namespace devserver {

namespace {

constexpr int kApplicationId = 6;

QString packagePath(const UpdateOffer& offer) {
    return QStringLiteral("updates/KorviChat-%1.zip").arg(offer.versionCode);
}

}  // namespace

void registerUpdateRoutes(ServerState& state) {
    Router& r = state.router;

    // The body is the bare JSON number naming the application.
    r.post("api/Veltra/GetLatestVersion", Access::Public,
           [&state](const HttpRequest& request, const QString&) {
               QJsonParseError parseError{};
               const QJsonDocument doc =
                   QJsonDocument::fromJson("[" + request.body + "]", &parseError);
               if (parseError.error != QJsonParseError::NoError || doc.array().size() != 1 ||
                   !doc.array().at(0).isDouble())
                   throw HttpError{400, QStringLiteral("The body must be the application id")};
               const double appId = doc.array().at(0).toDouble();
               if (appId != kApplicationId || !state.updateOffer)
                   return jsonResponse(QJsonObject{{"isOk", false}, {"data", QJsonValue()}});
               const UpdateOffer& offer = *state.updateOffer;
               const QString checksum =
                   offer.checksum
                       ? *offer.checksum
                       : QString::fromLatin1(
                             QCryptographicHash::hash(offer.package, QCryptographicHash::Sha256)
                                 .toHex());
               return jsonResponse(
                   QJsonObject{{"isOk", true},
                               {"data", QJsonObject{{"id", offer.versionCode},
                                                    {"fK_App", kApplicationId},
                                                    {"version", offer.version},
                                                    {"versionCode", offer.versionCode},
                                                    {"url", state.baseUrl + packagePath(offer)},
                                                    {"checksum", checksum},
                                                    {"releaseNote", offer.releaseNote},
                                                    {"forceUpdate", offer.forceUpdate}}}});
           });

    // One package at a time; any other name is unknown.
    r.get("updates/{file}", Access::Public, [&state](const HttpRequest& request, const QString&) {
        if (!state.updateOffer ||
            QStringLiteral("updates/") + request.params.value(QStringLiteral("file")) !=
                packagePath(*state.updateOffer))
            throw HttpError{404, QStringLiteral("No such package")};
        return HttpResponse::bytes(state.updateOffer->package, "application/zip");
    });
}

}  // namespace devserver
