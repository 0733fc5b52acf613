#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <memory>

#include "dev_server.h"
#include "multipart.h"
#include "router.h"
#include "server_clock.h"
#include "storage_store.h"
#include "store.h"
#include "tokens.h"

namespace devserver {

class Hub;
struct UploadSession;

// Everything the route and hub method handlers share.
struct ServerState {
    explicit ServerState(DevServerOptions opts);

    DevServerOptions options;
    ServerClock clock;
    Store store{clock};
    StorageStore storage{store};
    TokenService tokens;
    Router router;
    Hub* hub = nullptr;
    QString baseUrl;                                         // "http://host:port/"
    QHash<QString, std::shared_ptr<UploadSession>> uploads;  // chunked uploads by id

    // Test control state.
    QList<ForcedRoute> forced;
    QHash<QString, int> requestCounts;
    QElapsedTimer refuseTimer;
    qint64 refuseHubForMs = 0;
    QSet<QString> refusingConversations;     // new messages to these are refused
    std::optional<UpdateOffer> updateOffer;  // what the update endpoint offers

    QString requireUser(const HttpRequest& request) const;  // throws HttpError(401)
};

// Route registration, one function per area.
void registerAuthRoutes(ServerState& state);
void registerConversationRoutes(ServerState& state);
void registerMessageRoutes(ServerState& state);
void registerUserRoutes(ServerState& state);
void registerFileRoutes(ServerState& state);
void registerStorageRoutes(ServerState& state);
void registerLibraryRoutes(ServerState& state);
void registerUploadRoutes(ServerState& state);
void registerUpdateRoutes(ServerState& state);
// Map tiles and the reverse geocoder, offline.
void registerMapRoutes(ServerState& state);
// The storage side of the shared upload chunk route.
HttpResponse takeStorageChunk(ServerState& state, const QList<FormPart>& parts,
                              const QString& userId);
void registerTestControlRoutes(ServerState& state, DevServer& server);

// Files: uploads go to the data folder when there is one, otherwise they stay in memory.
StoredFile& saveUpload(ServerState& state, StoredFile file);
QByteArray fileContent(const StoredFile& file);  // throws HttpError(500) when unreadable
HttpResponse servePicture(ServerState& state, const QString& fileId);
// The conversation when `userId` is one of its members; throws HttpError(404/403) otherwise.
Conversation& memberConversation(ServerState& state, const QString& id, const QString& userId);

// Seeds.
void seedDemo(ServerState& state);

}  // namespace devserver
