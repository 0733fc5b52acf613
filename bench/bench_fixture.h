#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace devserver {
class DevServer;
}

// The benchmark's data on the development server (demo seed underneath):
// - lan.tran gains 500 direct conversations, each with a last message; the first ten hold 200
//   messages each, every fourth a picture;
// - minh.le gains 5,000 groups with Vietnamese names, each with one message.
struct BenchFixture {
    static constexpr int kDirect = 500;
    static constexpr int kBrowsed = 10;
    static constexpr int kBrowsedMessages = 200;
    static constexpr int kGroups = 5000;

    QString lanId;
    QString minhId;
    QStringList directIds;  // newest first
    QStringList browseIds;

    static BenchFixture build(devserver::DevServer& server);
    // A "ReceiveMessage" argument for lan.tran from the other member of a direct conversation;
    // not stored on the server, so pushing many leaves its history as it was.
    QJsonObject incoming(devserver::DevServer& server, const QString& conversationId,
                         const QString& messageId, int n) const;
};
